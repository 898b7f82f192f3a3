/*
 * Checks the reading of OBJ text into a mesh model. Each test builds its text in memory, and the
 * fixture writes it to a temporary file, reads that into one model and keeps the report, so that
 * nodes, elements, skipped faces and the problem message can be compared. File indices count from
 * 1 or backwards from the latest vertex, while the model's count from 0. One test also varies the
 * chunk size in which text is processed, a setting that lies outside the fixture and has to be put
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/obj_reader.h"
#include "mesh/parallel_chunks.h"
#include "mesh_test_support.h"

namespace {

using Corners = std::vector<int32_t>;

class ObjReaderTest : public ::testing::Test {
 protected:
  // Frees the mesh of the read before, since a test may read many texts into the same model. The
  // report is not cleared here, so the tests depend on ReadObj setting it afresh: a case with 3
  // skipped faces is followed by one that expects 0.
  int Read(const std::string& text) {
    FreeMesh(m_mesh.model);
    return ReadObj(m_dir.Write("mesh.obj", text).c_str(), m_mesh.model, nullptr, &m_report);
  }
  // The chunk size outlives the fixture. Resetting it here, not at the end of the test that sets
  // it, also covers a test that a failed ASSERT leaves early.
  void TearDown() override { ketmo::SetTextChunkBytesForTesting(0); }
  // Returns copies, which stay valid when the next Read frees the model.
  std::vector<Corners> Elements() const {
    std::vector<Corners> elements;
    for (int32_t e = 0; e < model().elementCount; ++e) {
      const MeshElement& element = model().elements[e];
      elements.emplace_back(element.indices, element.indices + element.cornerCount);
    }
    return elements;
  }
  const MeshModel& model() const { return m_mesh.model; }
  TempDir m_dir;
  ScopedModel m_mesh;
  MeshReadReport m_report;
};

const std::string kFourVertices = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST_F(ObjReaderTest, StatementsAndLineForms) {
  // A negative index counts back from the vertices read so far: with four of them, -1, -2 and -4
  // give 3, 2 and 0. In the Ctrl-Z case the face after the mark has index 0, which would fail the
  // read if it were looked at. The "\x1A" stands apart because the f after it would count as a hex
  // digit of the escape.
  const struct {
    std::string name;
    std::string text;
    int32_t nodes;
    std::vector<Corners> elements;
    int64_t skipped;
  } cases[] = {
      {"every corner form", kFourVertices + "f 1 2 3\nf 1/1 2/2 3/3 4/4\nf 4//1 3//2 2//3\nf 1/2/3 3/2/1 4/4/4\n", 4,
       {{0, 1, 2}, {0, 1, 2, 3}, {3, 2, 1}, {0, 2, 3}}, 0},
      {"relative indices count back from the face", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 0 1 0\nf -1/1 -2//2 -4\n",
       4, {{0, 1, 2}, {3, 2, 0}}, 0},
      {"an index may refer to a vertex further down", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 1 1 0\n", 3, {{0, 1, 2}}, 0},
      {"a backslash joins the next line as a blank", kFourVertices + "f 1 2\\\n3 \\\r\n  4\nf 3\\\n\\\n2 1\n", 4,
       {{0, 1, 2, 3}, {2, 1, 0}}, 0},
      {"a comment ending in a backslash goes on into the next line", kFourVertices + "# skip \\\nv 9 9 9\nf 1 2 3\n", 4,
       {{0, 1, 2}}, 0},
      {"CR LF, tabs, blank lines and comments", "\r\n v\t0 0 0 # first\r\nv 1 0 0\r\n\t\r\nv 1 1 0#x\r\nf 1 2 3#tri\r\n", 3,
       {{0, 1, 2}}, 0},
      {"statements that give no mesh are skipped",
       kFourVertices + "vt 0 0\nvn 0 0 1\nvp 1\ng a\no b\ns 1\nusemtl m\nmtllib m.mtl\nl 1 2\np 1\nfo 1 2 3\nfoo 1\nV 1 2 3\n"
                       "f 1 2 3\n",
       4, {{0, 1, 2}}, 0},
      {"faces of fewer than three corners are skipped and counted", kFourVertices + "f 1 2\nf\nf 3 # 4\nf 2 3 4\n", 4,
       {{1, 2, 3}}, 3},
      {"vertices without faces", "v 1 2 3\n", 1, {}, 0},
      {"a Ctrl-Z ends the input", kFourVertices + "f 1 2 3\n\x1A" "f 1 2 0\n", 4, {{0, 1, 2}}, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.text), 0) << c.name << ": " << m_report.problem;
    EXPECT_EQ(model().nodeCount, c.nodes) << c.name;
    EXPECT_EQ(Elements(), c.elements) << c.name;
    EXPECT_EQ(m_report.skippedFaces, c.skipped) << c.name;
    EXPECT_EQ(m_report.problem, "") << c.name;
  }
}

TEST_F(ObjReaderTest, VerticesReadTheirThreeNumbersAsAtofAndIgnoreWhatFollowsThem) {
  // Only numbers are read (text_numbers_test.cpp): "0x10" and "1,5" are refused.
  ASSERT_EQ(Read("v 1.5 -2e-3 +7 0.25\nv 1 2 3 0.5 0.5 0.5\nv 1e999 nan -inf\nv .5 +16 1. 0x10 1,5\n"), 0);
  ASSERT_EQ(model().nodeCount, 4);
  EXPECT_EQ(model().nodes[0].x, 1.5);
  EXPECT_EQ(model().nodes[0].y, -2e-3);
  EXPECT_EQ(model().nodes[0].z, 7);
  EXPECT_EQ(model().nodes[1].z, 3);
  EXPECT_TRUE(std::isinf(model().nodes[2].x) && model().nodes[2].x > 0);
  EXPECT_TRUE(std::isnan(model().nodes[2].y));
  EXPECT_TRUE(std::isinf(model().nodes[2].z) && model().nodes[2].z < 0);
  EXPECT_EQ(model().nodes[3].x, 0.5);
  EXPECT_EQ(model().nodes[3].y, 16);
  EXPECT_EQ(model().nodes[3].z, 1);
}

// Twice the signed area of a triangle in the z = 0 plane.
double Turn(const MeshNode& a, const MeshNode& b, const MeshNode& c) {
  // Positive when a, b, c run counterclockwise seen from +z: (0,0), (1,0), (1,1) give 1 * 1 - 0 *
  // 1 = 1.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST_F(ObjReaderTest, LargerFacesAreCutIntoTrianglesThatCoverThemAsDrawn) {
  const struct {
    std::string name;
    std::string vertices;
    double area;  // twice the face's
  } cases[] = {
      {"convex pentagon", "v 0 0 0\nv 2 0 0\nv 3 2 0\nv 1 3 0\nv -1 2 0\n", 16.0},
      // A fan from the first corner would reach outside the notch.
      {"concave pentagon", "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 2 1 0\nv 0 4 0\n", 20.0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.vertices + "f 1 2 3 4 5\n"), 0) << c.name;
    ASSERT_EQ(model().elementCount, 3) << c.name;
    double area = 0;
    for (const Corners& t : Elements()) {
      ASSERT_EQ(t.size(), 3u) << c.name;
      const double turn = Turn(model().nodes[t[0]], model().nodes[t[1]], model().nodes[t[2]]);
      // The sum of the areas can't replace this check. A fan over the concave pentagon gives 16,
      // -4 and 8, which also add up to 20; just the sign shows the triangle outside the notch.
      EXPECT_GT(turn, 0) << c.name;  // faces the way the face does
      area += turn;
    }
    EXPECT_DOUBLE_EQ(area, c.area) << c.name;
  }
}

TEST_F(ObjReaderTest, UnreadableFilesNameTheirProblemAndLeaveTheModelEmpty) {
  const std::string three = "v 0 0 0\nv 1 0 0\nv 1 1 0\n";
  // A positive index is held against the vertices of the entire file, a negative one against those
  // before the face. 4294967297 is 2^32 + 1 and would pass as 1 if cut to 32 bits. A statement
  // joined by backslashes is reported at its first line.
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {three + "f 1 0 2\n", "line 4: face index 0"},
      {three + "f 1 2 4\n", "line 4: face index 4 beyond the 3 vertices of the file"},
      {three + "f 1 2 4294967297\n", "line 4: face index 4294967297 beyond the 3 vertices of the file"},
      {three + "f 1 2 -99999999999999999999999\n",
       "line 4: face index -99999999999999999999999 beyond the 3 vertices defined by then"},
      {"v 0 0 0\nv 1 0 0\nf -1 -2 -3\nv 1 1 0\n", "line 3: face index -3 beyond the 2 vertices defined by then"},
      {three + "\n# comment\nf 1 2 x/1\n", "line 6: face corner \"x/1\" has no vertex index"},
      {three + "f 1 2 /3\n", "line 4: face corner \"/3\" has no vertex index"},
      {three + "f 1 2 2.5\n", "line 4: face corner \"2.5\" has no vertex index"},
      {three + "f 1 2 - 3\n", "line 4: face corner \"-\" has no vertex index"},
      {three + "f 1 \\\n2 \\\n0\n", "line 4: face index 0"},
      {"v 0 0 0\nv 1 0 0\nv 1 1\n", "line 3: a vertex needs three coordinates"},
      {"v 0 0 0\nv 1 0 0\nv 1 1 # 0\n", "line 3: a vertex needs three coordinates"},
      {"", "no vertices"},
      {"# a comment\nvt 0 0\nf 1 2\n", "no vertices"},
      {std::string(10000, '\\'), "no vertices"},
      {"\\\n\\\n\\\r\n\\", "no vertices"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.text), 1) << c.text;
    EXPECT_EQ(m_report.problem, c.problem) << c.text;
    EXPECT_EQ(model().nodeCount, 0);
    EXPECT_EQ(model().elementCount, 0);
    EXPECT_EQ(model().nodes, nullptr);
  }
  // Called directly, without a report. Nothing needs freeing first, as the last case left the
  // model empty.
  EXPECT_EQ(ReadObj(m_dir.File("absent.obj").c_str(), m_mesh.model), 1);
}

TEST_F(ObjReaderTest, LongLinesAreReadWhole) {
  // Far beyond a line buffer: blanks before a vertex's numbers, a long comment,
  // and a face whose corners take many kilobytes.
  std::string text = kFourVertices + "v" + std::string(9000, ' ') + "7 8 9\n#" + std::string(100000, 'c') + "\nf";
  const int corners = 3000;
  for (int i = 0; i < corners; ++i) text += " " + std::to_string(1 + i % 5) + "/" + std::to_string(i);
  text += "\nf 1 2 3\n";
  ASSERT_EQ(Read(text), 0) << m_report.problem;
  ASSERT_EQ(model().nodeCount, 5);
  EXPECT_EQ(model().nodes[4].z, 9);
  // A face of n corners gives n - 2 triangles, here 2998, and the short face after it adds one,
  // which shows that reading goes on properly behind the long line.
  ASSERT_EQ(model().elementCount, corners - 2 + 1);
  EXPECT_EQ(Elements().back(), (Corners{0, 1, 2}));
}

TEST_F(ObjReaderTest, AFaceOfAMillionCornersIsCutInBoundedTime) {
  std::string text = kFourVertices + "f";
  text.reserve(text.size() + 8000000);
  // The corners alternate between two vertices, so the polygon has no area and no triangle in it
  // has a proper turn. It must still give n - 2 triangles. No time is measured; work growing with
  // the square of the corners would show as a test that hardly ends.
  for (int i = 0; i < 1000000; ++i) text += i % 2 ? " 2" : " -1";
  ASSERT_EQ(Read(text + "\n"), 0);
  EXPECT_EQ(model().elementCount, 1000000 - 2);
}

TEST_F(ObjReaderTest, ChunkBordersAnywhereGiveTheSameMeshAndProblem) {
  std::string text = "# chunks\r\n";
  for (int block = 0; block < 4; ++block) {
    for (int i = 0; i < 40; ++i) {
      text += "v " + std::to_string(i * 0.5) + (i % 3 ? " " : " \\\n") + std::to_string(block) + " " + std::to_string(-i) + "\r\n";
    }
    for (int i = 0; i < 30; ++i) {
      // Mixes relative and absolute indices with a joined line, so a face's meaning depends on
      // vertices and lines that may lie in earlier chunks. Each fourth face has five corners and
      // gives three elements, which shifts the places of those after it.
      text += "f " + std::to_string(-1 - i) + "/1 \\\r\n" + std::to_string(40 * block + 1 + i) + "//2 -" + std::to_string(3 + i);
      text += (i % 4 ? "\n" : " -40 -20\n");
      if (i % 7 == 3) text += "f -1 -2\n";  // skipped, moving the elements after it
    }
    // The blank after the backslashes keeps the last one from joining the next line to the
    // comment.
    text += "vt 1 2\n#" + std::string(block * 2100, '\\') + " \n";
    text += "f";
    for (int i = 0; i < 1500; ++i) text += " " + std::to_string(-1 - i % 40);
    text += "\n";
  }
  ASSERT_EQ(Read(text), 0) << m_report.problem;
  ASSERT_EQ(model().nodeCount, 160);
  const int64_t skipped = m_report.skippedFaces;
  ASSERT_GT(skipped, 0);
  const std::vector<MeshNode> nodes(model().nodes, model().nodes + model().nodeCount);
  const std::vector<Corners> elements = Elements();
  const std::string broken = text + "f 1 2 161\n";
  ASSERT_EQ(Read(broken), 1);
  const std::string problem = m_report.problem;
  ASSERT_NE(problem, "");

  for (uint64_t chunk : {1u, 2u, 13u, 500u, 4096u, 65536u}) {
    ketmo::SetTextChunkBytesForTesting(chunk);
    ASSERT_EQ(Read(text), 0) << chunk << ": " << m_report.problem;
    ASSERT_EQ(model().nodeCount, 160) << chunk;
    EXPECT_EQ(std::memcmp(model().nodes, nodes.data(), nodes.size() * sizeof(MeshNode)), 0) << chunk;
    EXPECT_EQ(Elements(), elements) << chunk;
    EXPECT_EQ(m_report.skippedFaces, skipped) << chunk;
    EXPECT_EQ(Read(broken), 1) << chunk;
    // The message carries a line number, so this also checks that lines are counted the same
    // across chunk borders.
    EXPECT_EQ(m_report.problem, problem) << chunk;
  }
}

TEST_F(ObjReaderTest, EveryTruncationReadsCleanly) {
  const std::string text = kFourVertices + "f 1/1 2/2 \\\r\n3/3\r\nf -1 -2 -3 -4\r\n# end\r\n";
  // A cut may fall inside a number, after a backslash or between CR and LF. Both outcomes are
  // allowed, but a failure must leave no nodes and name a problem, and a success must not refer to
  // a vertex that was cut off.
  for (size_t size = 0; size < text.size(); ++size) {
    const int result = Read(text.substr(0, size));
    if (result != 0) {
      EXPECT_EQ(model().nodeCount, 0);
      EXPECT_NE(m_report.problem, "") << size;
      continue;
    }
    for (const Corners& element : Elements()) {
      for (int32_t index : element) EXPECT_LT(index, model().nodeCount);
    }
  }
}

}  // namespace
