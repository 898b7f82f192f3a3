#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

#include "mesh/mesh_writers.h"
#include "mesh/parallel_chunks.h"
#include "mesh/read_only_file.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "mesh_test_support.h"

namespace {

using Reader = int (*)(const char*, MeshModel&);
int Stl(const char* path, MeshModel& model) { return ReadStl(path, model); }
int Vrml(const char* path, MeshModel& model) { return ReadVrml(path, model); }

const struct {
  const char* name;
  Reader read;
} kReaders[] = {{"STL", &Stl}, {"ASCII STL", &ReadStlAscii}, {"binary STL", &ReadStlBinary}, {"VRML", &Vrml}};

bool IsEmpty(const MeshModel& model) { return model.nodeCount == 0 && model.elementCount == 0; }

// A model of `count` separate triangles.
void MakeTriangles(MeshModel& model, int32_t count) {
  ASSERT_EQ(AllocateMesh(model, 3 * count, count), 0);
  model.nodeCount = 3 * count;
  model.elementCount = count;
  for (int32_t e = 0; e < count; ++e) {
    model.nodes[3 * e] = {double(e), 0, 0};
    model.nodes[3 * e + 1] = {double(e) + 1, 0, 0};
    model.nodes[3 * e + 2] = {double(e), 1, 0.5};
    model.elements[e] = {{3 * e, 3 * e + 1, 3 * e + 2, 0}, 3};
  }
}

// A binary STL of `count` facets; the normal and the coordinates are all zero.
std::string BinaryStl(uint32_t count) {
  std::string bytes(80, ' ');
  for (int shift = 0; shift < 32; shift += 8) bytes += char(count >> shift);
  bytes += std::string(size_t(count) * 50, '\0');
  return bytes;
}

TEST(ReadingFaults, ReadOnlyFileOpensOnlyRegularFiles) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.stl");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // With a writer present, a file that opens a FIFO shows it here instead of
  // waiting for one.
  const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  for (const std::string& path : {dir.Path(), fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    const ketmo::ReadOnlyFile file(path.c_str());
    EXPECT_FALSE(file.IsOpen()) << path;
  }
  close(writer);

  const ketmo::ReadOnlyFile file(dir.Write("ten.stl", "0123456789").c_str());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Size(), 10u);
  EXPECT_EQ(fcntl(file.Descriptor(), F_GETFL) & O_NONBLOCK, 0);  // reads wait for their bytes
  char bytes[8] = {};
  EXPECT_TRUE(file.ReadAt(2, bytes, 8));
  EXPECT_EQ(std::string(bytes, 8), "23456789");
  EXPECT_FALSE(file.ReadAt(4, bytes, 8));   // runs past the end
  EXPECT_FALSE(file.ReadAt(10, bytes, 1));  // starts at the end
}

// Each read runs in a child process, so that a reader that waits for ever on
// a FIFO ends with the alarm instead of holding up the tests.
TEST(ReadingFaults, FoldersPipesAndDevicesAreRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.wrl");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir.Path(), fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    for (const auto& r : kReaders) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        alarm(60);
        MeshModel model;
        const int result = r.read(path.c_str(), model);
        _exit(result == 1 && IsEmpty(model) ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status)) << r.name << " on " << path << " did not end (signal "
                                     << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << r.name << " on " << path;
    }
  }
}

// Cuts the file to half its size when the reader first reports progress, as
// when another program truncates it while it is read.
class Truncator : public ReadObserver {
 public:
  explicit Truncator(std::string path) : m_path(std::move(path)) {}
  bool Continue(double) override {
    if (!m_done.exchange(true)) {
      struct stat info {};
      stat(m_path.c_str(), &info);
      m_truncated = truncate(m_path.c_str(), info.st_size / 2) == 0;
    }
    return true;
  }
  bool Truncated() const { return m_truncated; }

 private:
  std::string m_path;
  std::atomic<bool> m_done{false};
  std::atomic<bool> m_truncated{false};
};

// Reads the file with an observer that cuts it short at the first progress
// report; the reader's result and the model it leaves.
int ReadCutShort(const std::string& path, bool vrml, MeshModel& model) {
  Truncator truncator(path);
  const int result = vrml ? ReadVrml(path.c_str(), model, &truncator) : ReadStl(path.c_str(), model, &truncator);
  EXPECT_TRUE(truncator.Truncated());
  return result;
}

class FileCutShort : public ::testing::Test {
 protected:
  // Small chunks, so that progress is reported long before the end.
  void SetUp() override {
    ketmo::SetTextChunkBytesForTesting(8192);
    MakeTriangles(m_triangles.model, 3000);
  }
  void TearDown() override { ketmo::SetTextChunkBytesForTesting(0); }
  TempDir m_dir;
  ScopedModel m_triangles;
};

TEST_F(FileCutShort, BinaryStlAndVrmlFailCleanly) {
  const std::string vrml = m_dir.File("mesh.wrl");
  ASSERT_EQ(WriteVrml(vrml.c_str(), m_triangles.model), 0);
  const std::string binary = m_dir.Write("binary.stl", BinaryStl(3000));
  for (const bool isVrml : {false, true}) {
    SCOPED_TRACE(isVrml ? vrml : binary);
    ScopedModel read;
    EXPECT_EQ(ReadCutShort(isVrml ? vrml : binary, isVrml, read.model), 1);
    EXPECT_TRUE(IsEmpty(read.model));
  }
}

// The text passes take input that ends before the size the file had when it
// was opened for a failed read, not for the end of the file.
TEST_F(FileCutShort, AsciiStlFailsCleanly) {
  const std::string text = m_dir.File("text.stl");
  ASSERT_EQ(WriteStlAscii(text.c_str(), m_triangles.model), 0);
  ScopedModel read;
  EXPECT_EQ(ReadCutShort(text, false, read.model), 1);
  EXPECT_TRUE(IsEmpty(read.model));
}

// Names as users give them: written and read back through both formats; a
// name longer than a folder allows fails cleanly on both sides.
TEST(ReadingFaults, NamesOfEveryKindSaveAndReadOrFailCleanly) {
  TempDir dir;
  ScopedModel triangles;
  MakeTriangles(triangles.model, 4);
  const std::string names[] = {
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D",  // Japanese characters
      "with  spaces ",
      "-leading-dash",
      "--",
      std::string(250, 'x'),
  };
  for (const std::string& name : names) {
    for (const bool vrml : {false, true}) {
      const std::string path = dir.File(name + (vrml ? ".wrl" : ".stl"));
      SCOPED_TRACE(path);
      ASSERT_EQ(vrml ? WriteVrml(path.c_str(), triangles.model) : WriteStlAscii(path.c_str(), triangles.model), 0);
      ScopedModel read;
      ASSERT_EQ(vrml ? ReadVrml(path.c_str(), read.model) : ReadStl(path.c_str(), read.model), 0);
      EXPECT_EQ(read.model.elementCount, 4);
    }
  }
  EXPECT_EQ(dir.EntryCount(), 2 * int(std::size(names)));

  const std::string tooLong = dir.File(std::string(256, 'y') + ".stl");
  EXPECT_EQ(WriteStlAscii(tooLong.c_str(), triangles.model), 1);
  EXPECT_EQ(WriteVrml(tooLong.c_str(), triangles.model), 1);
  for (const auto& r : kReaders) {
    ScopedModel read;
    EXPECT_EQ(r.read(tooLong.c_str(), read.model), 1) << r.name;
    EXPECT_TRUE(IsEmpty(read.model)) << r.name;
  }
  EXPECT_EQ(dir.EntryCount(), 2 * int(std::size(names)));
}

}  // namespace
