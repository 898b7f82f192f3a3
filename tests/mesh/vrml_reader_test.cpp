/*
 * Checks the VRML reader by writing short texts to a temporary file, reading them into a mesh and
 * comparing the nodes, faces, skipped lines and fault codes that come out. The fixture holds one
 * model and one temporary folder; its read helpers free the model before each read, while the
 * loops that call the reader directly free it at the end of each pass. Some tests also change the
 * size of the chunks the text is read in, which must not alter the mesh. Solids are judged by the
 * mesh check, through their edges and volume.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/mesh_check.h"
#include "mesh/parallel_chunks.h"
#include "mesh/vrml_reader.h"
#include "mesh_test_support.h"
#include "support/prism_vrml.h"

namespace {

// One expected face; the length of the list is the corner count the reader must report.
struct Element {
  std::vector<int32_t> corners;
};

class VrmlReaderTest : public ::testing::Test {
 protected:
  // Reads the text as the body of a file with the VRML 2.0 header, unless
  // the text has a header of its own.
  int Read(const std::string& text, VrmlFault* fault = nullptr) {
    // A search from the end limited to position 0 is a test for a prefix, so a text with any #VRML
    // line of its own, whatever the version, is passed on unchanged.
    return ReadBytes(text.rfind("#VRML", 0) == 0 ? text : "#VRML V2.0 utf8\n" + text, fault);
  }
  int ReadBytes(const std::string& bytes, VrmlFault* fault = nullptr) {
    // Cases run in a loop on one model, so the last mesh is released here. Pointers into the model
    // do not outlive the next read.
    FreeMesh(m_mesh.model);
    return ReadVrml(m_dir.Write("mesh.wrl", bytes).c_str(), m_mesh.model, nullptr, fault);
  }
  // The chunk size is kept outside the fixture, so a small one set by a test would carry over into
  // the next without this.
  void TearDown() override { ketmo::SetTextChunkBytesForTesting(0); }
  void ExpectElements(const std::vector<Element>& expected) {
    // A failed ASSERT leaves only this helper, not the test that called it; it keeps the loop from
    // indexing past the model's elements.
    ASSERT_EQ(model().elementCount, int32_t(expected.size()));
    for (size_t e = 0; e < expected.size(); ++e) {
      const MeshElement& element = model().elements[e];
      // The counts must agree before the corners are compared, or the loop below could read past
      // the expected list.
      ASSERT_EQ(element.cornerCount, int32_t(expected[e].corners.size())) << e;
      for (int c = 0; c < element.cornerCount; ++c) EXPECT_EQ(element.indices[c], expected[e].corners[c]) << e;
      if (element.cornerCount == 3) {
        // A triangle must leave its unused fourth index at 0, not at the -1 that ended its line.
        EXPECT_EQ(element.indices[3], 0);
      }
    }
  }
  const MeshModel& model() const { return m_mesh.model; }
  TempDir m_dir;
  ScopedModel m_mesh;
};

// Has CRLF line ends, padded columns and three-digit exponents, so that -2.500000e-001 must read
// as -0.25 and 3.000000e+002 as 300. Its faces are one triangle and one quadrilateral.
const char kWriterLayout[] =
    "#VRML V2.0 utf8\r\nShape {\r\n  appearance Appearance {\r\n    material Material {\r\n"
    "        diffuseColor 1 1 1\r\n     }\r\n  }\r\n  geometry IndexedFaceSet {\r\n"
    "    coord Coordinate {\r\n      point [\r\n"
    "          0.000000e+000   0.000000e+000   0.000000e+000\r\n"
    "          1.000000e+000   0.000000e+000  -2.500000e-001\r\n"
    "          1.000000e+000   1.000000e+000   0.000000e+000\r\n"
    "          0.000000e+000   1.000000e+000   3.000000e+002\r\n"
    "      ]\r\n    }\r\n    coordIndex [\r\n"
    "             0        1        2   -1\r\n"
    "             0        1        2        3   -1\r\n"
    "    ]\r\n    solid FALSE\r\n  }\r\n}\r\n";

TEST_F(VrmlReaderTest, ReadsTheWriterLayout) {
  ASSERT_EQ(Read(kWriterLayout), 0);
  ASSERT_EQ(model().nodeCount, 4);
  EXPECT_EQ(model().nodes[1].z, -0.25);
  EXPECT_EQ(model().nodes[3].z, 300);
  ExpectElements({{{0, 1, 2}}, {{0, 1, 2, 3}}});
  // Every line of a block is counted for the storage, the closing ones included.
  EXPECT_EQ(model().nodeCapacity, 5);
  // Two face lines and the closing bracket make 3, as four point lines and theirs make the 5
  // above.
  EXPECT_EQ(model().elementCapacity, 3);
}

// Faces may repeat a corner, which lets most cases do with one or two nodes. Twelve corners give
// 12 - 2 = 10 triangles. In the case of the two tokens, only the line with a blank after the 2
// makes a node. Where the point keyword is not first on its line, the empty coordIndex block still
// lets the read succeed, since a file without any block fails.
TEST_F(VrmlReaderTest, BlockAndLineVariants) {
  const struct {
    std::string name;
    std::string text;
    int32_t nodes;
    std::vector<Element> elements;
  } cases[] = {
      {"keywords in any case", "POINT [\n1 2 3\n]\nCOORDINDEX [\n0 0 0 -1\n]\n", 1, {{{0, 0, 0}}}},
      {"commas as separators", "point [\n1,2,3,\n4, 5, 6\n]\ncoordIndex [\n0,1,0,-1\n1, 0, 1, -1\n]\n", 2,
       {{{0, 1, 0}}, {{1, 0, 1}}}},
      {"a -1 after four corners ends the face", "point [\n1 2 3\n]\ncoordIndex [\n0 0 0 0 -1,\n0 0 0 0 -1 7 8\n]\n", 1,
       {{{0, 0, 0, 0}}, {{0, 0, 0, 0}}}},
      {"a face goes on to its -1 however many corners it has",
       "point [\n1 2 3\n]\ncoordIndex [\n0 0 0 0 0 0 0 0 0 0 0 0 -1\n]\n", 1,
       std::vector<Element>(10, Element{{0, 0, 0}})},
      {"a point line needs two separated tokens", "point [\n1 2\n1 2 \n]\n", 1, {}},
      {"a bracket ending a point line does not close", "point [\n1 2 3]\n4 5 6\n]\n", 2, {}},
      {"an empty block", "point [\n]\ncoordIndex [\n]\n", 0, {}},
      {"a keyword not first on its line is no block", "coord Coordinate { point [\n1 2 3\n]\n}\ncoordIndex [\n]\n",
       0, {}},
      {"several blocks append", "point [\n1 2 3\n]\npoint [\n4 5 6\n]\ncoordIndex [\n0 1 1 -1\n]\ncoordIndex [\n1 0 0 -1\n}\n",
       2, {{{0, 1, 1}}, {{1, 0, 0}}}},
      {"values on the keyword line are not read", "point [ 1 2 3\n]\n", 0, {}},
      {"a Ctrl-Z ends the input", "point [\n1 2 3\n]\n\x1A" "point [\n", 1, {}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Read(c.text), 0) << c.name;
    EXPECT_EQ(model().nodeCount, c.nodes) << c.name;
    ExpectElements(c.elements);
  }
}

// Most of these texts hold a good point before the fault, so the zero counts show that a failed
// read also drops what it had already taken in.
TEST_F(VrmlReaderTest, FailsWithAnEmptyModel) {
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"face block never closed", "point [\n1 2 3\n]\ncoordIndex [\n0 0 0 -1\n"},
      {"point block never closed", "point [\n1 2 3\n"},
      {"index past the nodes", "point [\n1 2 3\n]\ncoordIndex [\n0 0 1 -1\n]\n"},
      {"negative index", "point [\n1 2 3\n]\ncoordIndex [\n0 -2 0 -1\n]\n"},
      {"terminator taken as a fourth corner", "point [\n1 2 3\n]\ncoordIndex [\n0 0 0 -1,\n]\n"},
      {"index meant for a later block", "point [\n1 2 3\n]\ncoordIndex [\n0 0 1 -1\n]\npoint [\n]\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.text), 1) << c.name;
    EXPECT_EQ(model().nodeCount, 0) << c.name;
    EXPECT_EQ(model().elementCount, 0) << c.name;
  }
  // Calls the reader directly, because the fixture's helpers would first create the file.
  EXPECT_EQ(ReadVrml(m_dir.File("absent.wrl").c_str(), m_mesh.model), 1);
}

TEST_F(VrmlReaderTest, OnlyAFileWithTheHeaderAndABlockReads) {
  // One node and one face that uses it three times are enough for a successful read.
  const std::string body = "point [\n1 2 3\n]\ncoordIndex [\n0 0 0 -1\n]\n";
  const struct {
    std::string name;
    std::string bytes;
    int result;
    VrmlFault fault;
  } cases[] = {
      {"the writer's header", "#VRML V2.0 utf8\r\n" + body, 0, VrmlFault::kNone},
      {"a byte-order mark before the header", "\xEF\xBB\xBF#VRML V2.0 utf8\n" + body, 0, VrmlFault::kNone},
      {"no header", body, 1, VrmlFault::kNotVrml},
      {"an empty file", "", 1, VrmlFault::kNotVrml},
      {"the header cut short", "#VRML V2", 1, VrmlFault::kNotVrml},
      {"VRML 1.0", "#VRML V1.0 ascii\n" + body, 1, VrmlFault::kNotVrml},
      {"an STL file named .wrl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n", 1, VrmlFault::kNotVrml},
      {"binary bytes", std::string("\0\x01\xff#VRML V2.0\n", 15) + body, 1, VrmlFault::kNotVrml},
      {"the header alone", "#VRML V2.0 utf8\n", 1, VrmlFault::kNoMesh},
      {"no blocks at all", "#VRML V2.0 utf8\nShape {}\n", 1, VrmlFault::kNoMesh},
      {"a block never closed", "#VRML V2.0 utf8\npoint [\n1 2 3\n", 1, VrmlFault::kMalformed},
  };
  for (const auto& c : cases) {
    // Starts as a fault, so the successful cases also prove that the reader writes kNone.
    VrmlFault fault = VrmlFault::kMalformed;
    // Passes the bytes as they are; Read would put a header before those that lack one and hide
    // the fault.
    EXPECT_EQ(ReadBytes(c.bytes, &fault), c.result) << c.name;
    EXPECT_EQ(fault, c.fault) << c.name;
    EXPECT_EQ(model().nodeCount, c.result == 0 ? 1 : 0) << c.name;
  }
}

TEST_F(VrmlReaderTest, FacesOfFiveOrMoreCornersBecomeTrianglesThatCloseTheShape) {
  // A pentagonal prism: two pentagons (one of them concave) and five quadrilaterals.
  std::string text = "point [\n";
  const double outline[5][2] = {{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}};
  // Corner i of the lower outline becomes node i and the one above it node i + 5, which the side
  // faces below rely on.
  for (double z : {0.0, 2.0}) {
    for (const auto& p : outline) text += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(z) + "\n";
  }
  // The lower pentagon runs backwards and the upper one forwards, so both face outwards. Each edge
  // is then used once in each direction, as the check for inconsistent edges needs.
  text += "]\ncoordIndex [\n4, 3, 2, 1, 0, -1,\n5 6 7 8 9 -1\n";
  for (int i = 0; i < 5; ++i) {
    const int j = (i + 1) % 5;
    text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(j + 5) + " " + std::to_string(i + 5) + " -1\n";
  }
  text += "]\n";
  ASSERT_EQ(Read(text), 0);
  EXPECT_EQ(model().nodeCount, 10);
  // A polygon of n corners gives n - 2 triangles, so 3 for each pentagon; the five sides stay
  // quadrilaterals, 11 elements in all.
  EXPECT_EQ(model().elementCount, 3 + 3 + 5);
  MeshCheckResult check;
  ASSERT_EQ(CheckMesh(model(), check), 0);
  EXPECT_EQ(check.openEdges, 0);
  EXPECT_EQ(check.inconsistentEdges, 0);
  EXPECT_TRUE(check.closed);
  // The concave pentagon's area is the outline's: 4 x 3 less the notch of 4.
  EXPECT_NEAR(check.volume, (12.0 - 4.0) * 2.0, 1e-9);
}

// Gives the blocks without a file header, which the caller has to put first.
std::string Prism(int corners) { return PrismVrmlBlocks(corners, ", "); }

// For 12 corners the two ends give 2 x 10 triangles and the sides 12 quadrilaterals, 32 elements,
// and the volume is 12 / 2 x sin(30 degrees) = 3. Each prism is read at several chunk sizes, down
// to one byte, with the same result expected.
TEST_F(VrmlReaderTest, FaceLinesOfAnyLengthCloseTheirPrisms) {
  // Eleven corners passed the line's first split; 2100 a line buffer and the largest face cut into ears.
  for (int corners : {11, 12, 40, 2100}) {
    const std::string text = Prism(corners);
    for (uint64_t chunk : {0u, 1u, 777u}) {
      ketmo::SetTextChunkBytesForTesting(chunk);
      // No count can be -1, so a 0 afterwards was written by the reader.
      int64_t skipped = -1;
      ASSERT_EQ(ReadVrml(m_dir.Write("prism.wrl", "#VRML V2.0 utf8\n" + text).c_str(), m_mesh.model, nullptr,
                         nullptr, &skipped),
                0)
          << corners << " " << chunk;
      EXPECT_EQ(skipped, 0);
      EXPECT_EQ(model().nodeCount, 2 * corners);
      EXPECT_EQ(model().elementCount, 2 * (corners - 2) + corners) << corners << " " << chunk;
      MeshCheckResult check;
      ASSERT_EQ(CheckMesh(model(), check), 0);
      EXPECT_EQ(check.openEdges, 0) << corners << " " << chunk;
      EXPECT_EQ(check.inconsistentEdges, 0) << corners << " " << chunk;
      EXPECT_TRUE(check.closed) << corners << " " << chunk;
      // The polygon's area times the height of 1, to the six decimals of its corners.
      EXPECT_NEAR(check.volume, corners / 2.0 * std::sin(2 * M_PI / corners), 1e-4) << corners << " " << chunk;
      // This loop bypasses the fixture's helpers, so it must empty the model itself before the
      // next read.
      FreeMesh(m_mesh.model);
    }
  }
}

// Skipped lines do not fail the read, even when no face is left. A line counts once at most: in "0
// 1 -1 2 3 -1" the first -1 ends it after two corners and the rest is not read as a second face.
// Comment lines and the closing bracket are not counted.
TEST_F(VrmlReaderTest, CountsTheFaceLinesOfTooFewCornersItSkips) {
  const struct {
    std::string name;
    std::string faces;
    int32_t elements;
    int64_t skipped;
  } cases[] = {
      {"none", "0 1 2 -1\n", 1, 0},
      {"two corners", "0 1 -1\n0 1 2 -1\n", 1, 1},
      {"two corners before the -1 of a longer line", "0 1 -1 2 3 -1\n", 0, 1},
      {"a lone -1, and one corner", "-1\n2 -1\n", 0, 2},
      {"no faces: a comment and the closing line", "# faces\n", 0, 0},
  };
  for (const auto& c : cases) {
    int64_t skipped = -1;
    const std::string text = "#VRML V2.0 utf8\npoint [\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n]\ncoordIndex [\n" + c.faces + "]\n";
    ASSERT_EQ(ReadVrml(m_dir.Write("mesh.wrl", text).c_str(), m_mesh.model, nullptr, nullptr, &skipped), 0) << c.name;
    EXPECT_EQ(model().elementCount, c.elements) << c.name;
    EXPECT_EQ(skipped, c.skipped) << c.name;
    FreeMesh(m_mesh.model);
  }
}

// A cut may fail or succeed: inside an open block the read fails, but between the two blocks it
// gives nodes without faces. What must hold is that a failure leaves no nodes and a success no
// index past them.
TEST_F(VrmlReaderTest, EveryTruncationReadsCleanly) {
  const std::string text = kWriterLayout;
  for (size_t size = 0; size < text.size(); ++size) {
    const int result = Read(text.substr(0, size));
    if (result != 0) {
      EXPECT_EQ(model().nodeCount, 0);
      continue;
    }
    for (int32_t e = 0; e < model().elementCount; ++e) {
      for (int c = 0; c < model().elements[e].cornerCount; ++c) {
        EXPECT_LT(model().elements[e].indices[c], model().nodeCount);
      }
    }
  }
}

TEST_F(VrmlReaderTest, ChunkBordersAnywhereGiveTheSameMesh) {
  std::string text = "#VRML V2.0 utf8\n";
  // Four blocks of 60 points and 50 faces give the 240 nodes and 200 elements expected below.
  for (int block = 0; block < 4; ++block) {
    text += "point [\n";
    // The y value is the block's number, so nodes that land in another block's place show up in
    // the comparison.
    for (int i = 0; i < 60; ++i) text += std::to_string(i * 0.5) + (i % 2 ? ", " : " ") + std::to_string(block) + " " + std::to_string(-i) + "\n";
    text += "]\ncoordIndex [\n";
    // Every third face gets a fourth corner, so both element kinds occur. Indices count from the
    // start of the file's nodes, so the faces of all blocks use the first block's points.
    for (int i = 0; i < 50; ++i) text += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + (i % 3 ? " -1\n" : " 3 -1\n");
    text += (block % 2 ? "}\n" : "  ]\n");
    // Comment lines of 0, 2100, 4200 and 6300 characters follow the blocks; the longer ones
    // stretch over several chunks at the small sizes.
    text += std::string(block * 2100, '#') + "\n";
  }
  ASSERT_EQ(Read(text), 0);
  ASSERT_EQ(model().nodeCount, 240);
  ASSERT_EQ(model().elementCount, 200);
  // Copied, because the next Read frees the arrays these came from.
  const std::vector<MeshNode> nodes(model().nodes, model().nodes + model().nodeCount);
  std::vector<MeshElement> elements(model().elements, model().elements + model().elementCount);

  // Runs from a border at every byte to 65536, which is more than the whole text and leaves it in
  // one piece.
  for (uint64_t chunk : {1u, 13u, 500u, 65536u}) {
    ketmo::SetTextChunkBytesForTesting(chunk);
    ASSERT_EQ(Read(text), 0) << chunk;
    ASSERT_EQ(model().nodeCount, 240);
    ASSERT_EQ(model().elementCount, 200);
    for (int32_t i = 0; i < 240; ++i) ASSERT_EQ(model().nodes[i].y, nodes[i].y) << chunk;
    for (int32_t e = 0; e < 200; ++e) {
      ASSERT_EQ(model().elements[e].cornerCount, elements[e].cornerCount) << chunk;
      ASSERT_EQ(model().elements[e].indices[2], elements[e].indices[2]) << chunk;
    }
  }
}

}  // namespace
