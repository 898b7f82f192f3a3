/*
 * Checks how a mesh file's format is chosen: by the ending of its name, or by its first bytes
 * where the ending names none. The first test asks the two lookup functions directly. The second
 * goes through ReadMeshFile with real files and a pipe, then shows that the ending outranks the
 * content.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "mesh/mesh_formats.h"
#include "mesh/mesh_writers.h"
#include "mesh_test_support.h"
#include "support/mesh_fixtures.h"

namespace {

// A dot in a folder's name is no ending, as dir.wrl/part shows, and a byte order mark before the
// VRML header is skipped. Content that is not VRML 2.0 counts as STL, even when empty, so the
// content lookup gives a format for each start listed here.
TEST(MeshFormats, TheEndingChoosesWhateverItsCaseAndAnyOtherNameIsReadByItsContent) {
  const struct {
    std::string name;
    const char* format;  // null: no ending names one
  } names[] = {
      {"part.stl", "STL"},    {"PART.STL", "STL"},   {"scan.WRL", "VRML"}, {"dir.wrl/part", nullptr},
      {"part.stl.bak", nullptr}, {"part", nullptr},  {".stl", "STL"},      {"/dev/fd/63", nullptr},
  };
  for (const auto& n : names) {
    const ketmo::MeshFormat* format = ketmo::FormatOfName(n.name);
    EXPECT_EQ(format ? std::string(format->name) : "none", n.format ? n.format : "none") << n.name;
  }
  const struct {
    std::string start;
    const char* format;
  } contents[] = {
      {"#VRML V2.0 utf8\n", "VRML"}, {"\xEF\xBB\xBF#VRML V2.0 utf8\n", "VRML"}, {"solid x\n", "STL"},
      {std::string(80, '\0'), "STL"}, {"", "STL"}, {"#VRML V1.0 ascii\n", "STL"},
  };
  for (const auto& c : contents) {
    EXPECT_STREQ(ketmo::FormatOfContent(c.start.data(), c.start.size()).name, c.format) << c.start;
  }
}

TEST(MeshFormats, AFileOrPipeWithoutEndingReadsAsWhatItHolds) {
  TempDir dir;
  MeshModel square = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  const std::string vrml = dir.File("square.wrl"), stl = dir.File("square.stl");
  ASSERT_EQ(WriteVrml(vrml.c_str(), square), 0);
  ASSERT_EQ(WriteStlAscii(stl.c_str(), square), 0);
  FreeMesh(square);
  // The one quadrilateral stays one element in VRML; STL holds triangles, so it comes back as two.
  const struct {
    std::string bytes;
    const char* format;
    int32_t elements;
  } files[] = {{ReadFileBytes(vrml), "VRML", 1}, {ReadFileBytes(stl), "STL", 2}};
  for (const auto& f : files) {
    // As a file whose name has no ending, and through a pipe.
    const std::string plain = dir.Write("plain", f.bytes);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Nobody reads yet, so the bytes must fit the pipe's buffer or this write would block for
    // good.
    ASSERT_EQ(write(ends[1], f.bytes.data(), f.bytes.size()), ssize_t(f.bytes.size()));
    // Without this the reader would wait for more bytes and not see the end of the file.
    close(ends[1]);
    // The pipe's bytes can be read once, so each round makes a new pipe.
    for (const std::string& path : {plain, "/dev/fd/" + std::to_string(ends[0])}) {
      ScopedModel model;
      const ketmo::MeshFormat* used = nullptr;
      ASSERT_EQ(ketmo::ReadMeshFile(path.c_str(), model.model, nullptr, nullptr, &used), 0) << path;
      EXPECT_STREQ(used->name, f.format) << path;
      EXPECT_EQ(model.model.elementCount, f.elements) << path;
    }
    close(ends[0]);
  }
  // The ending wins over the content: VRML named .stl is no STL.
  ScopedModel model;
  MeshReadReport report;
  EXPECT_EQ(ketmo::ReadMeshFile(dir.Write("vrml.stl", files[0].bytes).c_str(), model.model, nullptr, &report), 1);
  // A VRML file without a mesh says so.
  EXPECT_EQ(ketmo::ReadMeshFile(dir.Write("empty.wrl", "#VRML V2.0 utf8\n").c_str(), model.model, nullptr, &report), 1);
  EXPECT_EQ(report.problem, "holds no mesh");
}

}  // namespace
