// The numbers of the text formats that are ours to read (OBJ, OFF, ASCII
// PLY): a coordinate or an index that is not wholly a number is refused with
// its line, never read as the digits it starts with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "mesh/mesh_formats.h"
#include "mesh/vrml_reader.h"
#include "mesh_test_support.h"

namespace {

// A tetrahedron's file in one format with `token` standing for one value: a
// coordinate (vertex 1's y) or an index (face 1's second corner, the node the
// token names when it reads). `line` is that value's line.
struct Format {
  const char* ending;
  // Builds the whole file from the two tokens. A test spoils one and passes a good value for the
  // other, so a refusal can have only one cause.
  std::function<std::string(const std::string& coordinate, const std::string& index)> text;
  int coordinateLine;
  int indexLine;
  int indexBase;  // what the file writes for node 0
};

// The tests pick OBJ, OFF and PLY as entries 0, 1 and 2, so the order matters.
const Format kFormats[] = {
    {".obj",
     [](const std::string& c, const std::string& i) {
       return "v 0 0 0\nv 1 " + c + " 0\nv 0 1 0\nv 0 0 1\n\n# faces\nf 1 3 2\nf 1 " + i + " 4\nf 1 4 3\nf 2 3 4\n";
     },
     2, 8, 1},
    {".off",
     [](const std::string& c, const std::string& i) {
       return "OFF\n# a tetrahedron\n4 4 6\n\n0 0 0\n1 " + c + " 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 " + i +
              " 3\n3 0 3 2\n3 1 2 3\n";
     },
     6, 10, 0},
    {".ply",
     [](const std::string& c, const std::string& i) {
       return "ply\nformat ascii 1.0\ncomment a tetrahedron\nelement vertex 4\nproperty float x\n"
              "property float y\nproperty float z\nelement face 4\nproperty list uchar int vertex_indices\n"
              "end_header\n0 0 0\n1 " + c + " 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 " + i + " 3\n3 0 3 2\n3 1 2 3\n";
     },
     12, 16, 0},
};

class TextNumbersTest : public ::testing::Test {
 protected:
  int Read(const Format& format, const std::string& text) {
    // One model serves many reads in a loop, so the mesh of the previous read is released before
    // the next one fills it.
    FreeMesh(m_mesh.model);
    // A fresh report keeps an earlier problem text from passing for this read's.
    m_report = MeshReadReport();
    const std::string path = m_dir.Write(std::string("mesh") + format.ending, text);
    return ketmo::ReadMeshFile(path.c_str(), m_mesh.model, nullptr, &m_report);
  }
  TempDir m_dir;
  ScopedModel m_mesh;
  MeshReadReport m_report;
};

TEST_F(TextNumbersTest, AValueThatIsNotWhollyANumberIsRefusedWithItsLine) {
  // strtod by itself would take "0x10" as 16 and "0x1p3" as 8, and would read "1,5" or "1x" as 1
  // and leave the rest.
  const char* const bad[] = {"1,5", "1x", "1..2", "0x10", "1e", "1e+", "-", ".", "1.5.0", "2-1", "1.5abc", "0x1p3"};
  for (const Format& format : kFormats) {
    for (const char* token : bad) {
      SCOPED_TRACE(std::string(format.ending) + " " + token);
      const std::string quoted = std::string("'") + token + "'";
      // The index here is good and names node 1 in either base, so the coordinate alone is at
      // fault.
      EXPECT_EQ(Read(format, format.text(token, format.indexBase == 1 ? "2" : "1")), 1);
      EXPECT_EQ(m_mesh.model.nodeCount, 0);
      // rfind from position 0 can match only at the start, so a result of 0 means that the problem
      // begins with this line number.
      EXPECT_EQ(m_report.problem.rfind("line " + std::to_string(format.coordinateLine) + ": ", 0), 0u)
          << m_report.problem;
      EXPECT_NE(m_report.problem.find(quoted + " is not a number"), std::string::npos) << m_report.problem;

      EXPECT_EQ(Read(format, format.text("0", token)), 1);
      EXPECT_EQ(m_report.problem.rfind("line " + std::to_string(format.indexLine) + ": ", 0), 0u)
          << m_report.problem;
      // Only the token is looked for, since the wording varies: OBJ, for one, says of the corner
      // "2x/1" that it has no vertex index.
      EXPECT_NE(m_report.problem.find(token), std::string::npos) << m_report.problem;
    }
  }
}

TEST_F(TextNumbersTest, EveryFormOfADecimalNumberStillReads) {
  const char* const good[] = {"-1.5e+003", "+2", ".5", "5.", "-0", "1E2", "007.250", "+.5e-1"};
  for (const Format& format : kFormats) {
    for (const char* token : good) {
      SCOPED_TRACE(std::string(format.ending) + " " + token);
      // "+2" counted from 1 and "+1" counted from 0 are both node 1, which the check of indices[1]
      // relies on. This also tries the plus sign on indices.
      ASSERT_EQ(Read(format, format.text(token, format.indexBase == 1 ? "+2" : "+1")), 0) << m_report.problem;
      // The comparison is exact, with no tolerance: the reader must arrive at the same double as
      // strtod.
      EXPECT_EQ(m_mesh.model.nodes[1].y, std::strtod(token, nullptr));
      EXPECT_EQ(m_mesh.model.elements[1].indices[1], 1);
    }
  }
  // OBJ's corner forms and indices counted back from the last vertex.
  const Format& obj = kFormats[0];
  // With four vertices, -3 counts back to node 4 - 3 = 1. The file has no textures or normals for
  // an index such as 7 to name, and the corner still reads.
  for (const char* corner : {"2/7", "2//7", "2/7/-7", "-3", "-3/+1", "2/"}) {
    SCOPED_TRACE(corner);
    ASSERT_EQ(Read(obj, obj.text("0", corner)), 0) << m_report.problem;
    EXPECT_EQ(m_mesh.model.elements[1].indices[1], 1);
  }
}

TEST_F(TextNumbersTest, AnObjCornersTextureAndNormalIndicesAreIntegersToo) {
  const Format& obj = kFormats[0];
  // In the first three cases the vertex index is good and the fault lies behind a slash. In the
  // last the vertex index itself is bad, and the whole corner is quoted.
  const struct {
    const char* corner;
    const char* problem;
  } cases[] = {
      {"2/1,5", "line 8: face corner \"2/1,5\": '1,5' is not a number"},
      {"2//0x10", "line 8: face corner \"2//0x10\": '0x10' is not a number"},
      {"2/1/2.5", "line 8: face corner \"2/1/2.5\": '2.5' is not an integer"},
      {"2x/1", "line 8: face corner \"2x/1\" has no vertex index"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(obj, obj.text("0", c.corner)), 1) << c.corner;
    EXPECT_EQ(m_report.problem, c.problem);
  }
}

TEST_F(TextNumbersTest, IndicesAndCountsThatAreNumbersButNotIntegersAreRefusedAsSuch) {
  const Format& off = kFormats[1];
  const Format& ply = kFormats[2];
  // "1.0" here and "1e0" below have the value 1, a valid node, yet an index must be written as an
  // integer. The message differs from the one for text that is no number at all.
  EXPECT_EQ(Read(off, off.text("0", "1.0")), 1);
  EXPECT_EQ(m_report.problem, "line 10: face 1: corner 1 '1.0' is not an integer");
  EXPECT_EQ(Read(ply, ply.text("0", "1e0")), 1);
  EXPECT_EQ(m_report.problem, "line 16: face 1: index '1e0' is not an integer");
  EXPECT_EQ(Read(ply, ply.text("3,5", "1")), 1);
  EXPECT_EQ(m_report.problem, "line 12: vertex 1 of 4: '3,5' is not a number");
  // The counts that open a face's list.
  std::string text = off.text("0", "1");
  // Only the first character is replaced, which turns face 1's line into "3. 0 1 3". The corners
  // in the search text keep it from hitting another face.
  text.replace(text.find("3 0 1 3"), 1, "3.");
  EXPECT_EQ(Read(off, text), 1);
  EXPECT_EQ(m_report.problem, "line 10: face 1: corner count '3.' is not an integer");
  text = ply.text("0", "1");
  text.replace(text.find("3 0 1 3"), 1, "3x");
  EXPECT_EQ(Read(ply, text), 1);
  EXPECT_EQ(m_report.problem, "line 16: face 1: list count '3x' is not a number");
}

// The sample pawn as a program in a comma locale writes it ("%f" gives
// "3,432748"): refused at its first vertex, not read as another, broken mesh.
TEST_F(TextNumbersTest, APawnWrittenWithDecimalCommasIsRefused) {
  ScopedModel pawn;
  ASSERT_EQ(ReadVrml(KETMO_SAMPLES_DIR "/pawn.wrl", pawn.model), 0);
  const MeshModel& m = pawn.model;
  // Puts the commas in by hand, so the test does not need a comma locale to be installed.
  auto numbers = [](const MeshNode& n) {
    char text[128];
    std::snprintf(text, sizeof text, "%f %f %f", n.x, n.y, n.z);
    std::string commas = text;
    for (char& c : commas) c = c == '.' ? ',' : c;
    return commas;
  };
  // OFF and PLY open a face with its corner count and number nodes from 0, while OBJ has no count
  // and numbers from 1. Each corner brings its own leading space, which also parts OBJ's "f" from
  // the first one.
  auto corners = [&](const MeshElement& e, int base, bool counted) {
    std::string text = counted ? std::to_string(e.cornerCount) : "";
    for (int c = 0; c < e.cornerCount; ++c) text += " " + std::to_string(e.indices[c] + base);
    return text + "\n";
  };
  std::string obj = "# pawn\n", off = "OFF\n" + std::to_string(m.nodeCount) + " " + std::to_string(m.elementCount) + " 0\n";
  std::string ply = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(m.nodeCount) +
                    "\nproperty double x\nproperty double y\nproperty double z\nelement face " +
                    std::to_string(m.elementCount) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (int32_t i = 0; i < m.nodeCount; ++i) {
    obj += "v " + numbers(m.nodes[i]) + "\n";
    off += numbers(m.nodes[i]) + "\n";
    ply += numbers(m.nodes[i]) + "\n";
  }
  for (int32_t e = 0; e < m.elementCount; ++e) {
    obj += "f" + corners(m.elements[e], 1, false);
    off += corners(m.elements[e], 0, true);
    ply += corners(m.elements[e], 0, true);
  }
  const struct {
    const Format& format;
    std::string text;
    const char* problem;
  } files[] = {
      {kFormats[0], obj, "line 2: '0,000000' is not a number"},
      {kFormats[1], off, "line 3: vertex 0 of "},
      {kFormats[2], ply, "line 10: vertex 0 of "},
  };
  for (const auto& file : files) {
    EXPECT_EQ(Read(file.format, file.text), 1) << file.format.ending;
    EXPECT_EQ(m_report.problem.rfind(file.problem, 0), 0u) << m_report.problem;
    EXPECT_NE(m_report.problem.find("'0,000000' is not a number"), std::string::npos) << m_report.problem;
    // The same file with decimal points reads whole.
    std::string points = file.text;
    // The search may start again at the same place, since the comma there has become a point. The
    // headers hold no commas, so only coordinates change.
    for (size_t at = points.find(','); at != std::string::npos; at = points.find(',', at)) points[at] = '.';
    ASSERT_EQ(Read(file.format, points), 0) << file.format.ending << ": " << m_report.problem;
    EXPECT_EQ(m_mesh.model.nodeCount, m.nodeCount);
    EXPECT_EQ(m_mesh.model.elementCount, m.elementCount);
  }
}

}  // namespace
