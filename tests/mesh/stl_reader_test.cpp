/*
 * Builds ASCII and binary STL files from lists of facets, reads them through ReadStl and compares
 * the mesh with the facets that went in. Each read goes through the fixture, which writes the
 * bytes to a temporary file and replaces the mesh of the read before, so a test must copy what it
 * wants to keep. Malformed, truncated and oddly laid out input is covered too, and text is read
 * again in chunks of several sizes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mesh/parallel_chunks.h"
#include "mesh/stl_reader.h"
#include "mesh_test_support.h"

namespace {

using Facet = std::vector<MeshNode>;  // three corners

std::string AsciiFacet(const Facet& f, const std::string& eol = "\n") {
  std::string s = "  facet normal 0 0 1" + eol + "    outer loop" + eol;
  char line[200];
  for (const MeshNode& p : f) {
    std::snprintf(line, sizeof line, "      vertex %.9g %.9g %.9g", p.x, p.y, p.z);
    s += line + eol;
  }
  return s + "    endloop" + eol + "  endfacet" + eol;
}

std::string AsciiStl(const std::vector<Facet>& facets, const std::string& eol = "\n") {
  std::string s = "solid test" + eol;
  for (const Facet& f : facets) s += AsciiFacet(f, eol);
  return s + "endsolid test" + eol;
}

// Appends the float's bytes as they lie in memory, which is the order binary STL wants on a
// little-endian machine.
void PutFloat(std::string& out, float value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  out.append(bytes, 4);
}

// A negative claimedCount writes the true count. The parameter is 64 bits wide so that 0xFFFFFFFF
// can be claimed and still differ from -1. The file takes 84 + 50 * F bytes, 284 for four facets.
std::string BinaryStl(const std::vector<Facet>& facets, std::string header = "binary",
                      int64_t claimedCount = -1) {
  // Padding or cutting the header to 80 bytes keeps the count at offset 80.
  header.resize(80, ' ');
  std::string s = header;
  const uint32_t count = claimedCount < 0 ? uint32_t(facets.size()) : uint32_t(claimedCount);
  for (int i = 0; i < 4; ++i) s += char((count >> (8 * i)) & 0xFF);
  for (const Facet& f : facets) {
    for (int i = 0; i < 3; ++i) PutFloat(s, 9.0f);  // a normal that is not the facet's
    for (const MeshNode& p : f) {
      PutFloat(s, float(p.x));
      PutFloat(s, float(p.y));
      PutFloat(s, float(p.z));
    }
    // The explicit length keeps the NUL byte, which a plain C string would lose; with it the
    // record is 12 + 36 + 2 = 50 bytes.
    s += std::string("\x07\x00", 2);
  }
  return s;
}

// The coordinates are exact as floats and short in decimal, so ExpectMesh can demand equality
// after a text or a binary round trip.
std::vector<Facet> SomeFacets(int count) {
  std::vector<Facet> facets;
  for (int i = 0; i < count; ++i) {
    const double d = i;
    facets.push_back({{d, 0.5, -1}, {d + 1, 2.25, 0}, {-d, 3, 4.125}});
  }
  return facets;
}

// Expects three nodes for each facet, in file order and never shared: facet 2 uses nodes 6, 7 and
// 8. The counts are asserted first because the loop indexes the arrays by them.
void ExpectMesh(const MeshModel& model, const std::vector<Facet>& facets) {
  ASSERT_EQ(model.elementCount, int32_t(facets.size()));
  ASSERT_EQ(model.nodeCount, int32_t(3 * facets.size()));
  for (size_t e = 0; e < facets.size(); ++e) {
    const MeshElement& element = model.elements[e];
    EXPECT_EQ(element.cornerCount, 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(element.indices[k], int32_t(3 * e + k));
      const MeshNode& node = model.nodes[3 * e + k];
      EXPECT_EQ(node.x, float(facets[e][k].x)) << "facet " << e;
      EXPECT_EQ(node.y, float(facets[e][k].y)) << "facet " << e;
      EXPECT_EQ(node.z, float(facets[e][k].z)) << "facet " << e;
    }
    EXPECT_EQ(element.indices[3], 0);
  }
}

class StlReaderTest : public ::testing::Test {
 protected:
  // Frees the previous mesh first, since tests read many times into the one model.
  int Read(const std::string& bytes) {
    FreeMesh(m_mesh.model);
    return ReadStl(m_dir.Write("mesh.stl", bytes).c_str(), m_mesh.model);
  }
  // The chunk size outlives a test, so it is reset here, even when an ASSERT has left the test
  // early.
  void TearDown() override { ketmo::SetTextChunkBytesForTesting(0); }
  TempDir m_dir;
  ScopedModel m_mesh;
  const MeshModel& model() const { return m_mesh.model; }
};

TEST_F(StlReaderTest, ReadsAStandardAsciiFile) {
  const std::vector<Facet> facets = SomeFacets(5);
  ASSERT_EQ(Read(AsciiStl(facets)), 0);
  ExpectMesh(model(), facets);
  // 7F + 2 lines give an estimate of F + 3 facets.
  EXPECT_EQ(model().elementCapacity, 8);
  // Five facets make 37 lines and an estimate of 8 facets, with three nodes for each.
  EXPECT_EQ(model().nodeCapacity, 24);
}

TEST_F(StlReaderTest, AsciiVariantsGiveTheSameMesh) {
  // Every variant must give just this facet: "1abc" reads as 1, numbers after the third are
  // ignored, and a second "facet" line does not drop the vertices already read.
  const std::vector<Facet> facets = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  const std::string variants[] = {
      AsciiStl(facets, "\r\n"),
      "SOLID X\n   FACET NORMAL 0 0 0\nOUTER LOOP\n VERTEX 1 2 3\n\tVertex 4,5,6\nvertex,7,8,9\nENDLOOP\nENDFACET\n",
      "solid\nfacet\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9",  // no end lines at all, no final line feed
      "solid\nfacet\nvertex 1 2 3 99 99 99 99 99\nnoise\nvertex 4 5 6\nfacet\nvertex 7 8 9\nendsolid\n",
      "facet\nvertex 1abc 2 3\nvertex +4 5.0 6e0\nvertex 7 8 9\n\x1A" "facet\nvertex 0 0 0\n",
  };
  for (const std::string& text : variants) {
    ASSERT_EQ(Read(text), 0) << text;
    ExpectMesh(model(), facets);
  }
}

TEST_F(StlReaderTest, DropsAFacetCutOffBeforeItsThirdVertex) {
  const std::vector<Facet> facets = SomeFacets(3);
  std::string text = AsciiStl(facets);
  text += "facet normal 0 0 1\nouter loop\nvertex 1 1 1\nvertex 2 2 2\n";
  ASSERT_EQ(Read(text), 0);
  ExpectMesh(model(), facets);
}

// Here 500 facets take 2000 lines. At seven lines a facet the estimate would be about 288, so the
// storage has to grow during the read.
TEST_F(StlReaderTest, LoadsEveryFacetWhenFacetsTakeFewerThanSevenLines) {
  std::vector<Facet> facets = SomeFacets(500);
  std::string text;
  for (const Facet& f : facets) {
    text += "facet\n";
    for (const MeshNode& p : f) text += "vertex " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
  }
  ASSERT_EQ(Read(text), 0);
  ExpectMesh(model(), facets);
}

TEST_F(StlReaderTest, ReadsMissingCoordinatesAsZeroAndCutsLongNumbers) {
  const std::string longNumber = "1." + std::string(200, '5');
  ASSERT_EQ(Read("facet\nvertex 1 2 3\nvertex 4\nvertex " + longNumber + " 1e400 -0\n"), 0);
  ASSERT_EQ(model().nodeCount, 3);
  EXPECT_EQ(model().nodes[1].x, 4);
  EXPECT_EQ(model().nodes[1].y, 0);
  EXPECT_EQ(model().nodes[1].z, 0);
  // "1." and 97 fives make the 99 characters that a token keeps.
  EXPECT_EQ(model().nodes[2].x, std::strtod(("1." + std::string(97, '5')).c_str(), nullptr));
  EXPECT_TRUE(std::isinf(model().nodes[2].y));
  EXPECT_TRUE(std::signbit(model().nodes[2].z));
}

TEST_F(StlReaderTest, ReadsBinaryFiles) {
  const std::vector<Facet> facets = SomeFacets(4);
  ASSERT_EQ(Read(BinaryStl(facets)), 0);
  ExpectMesh(model(), facets);

  // A header that begins with "solid" does not make it ASCII.
  ASSERT_EQ(Read(BinaryStl(facets, "solid binary-with-ascii-header")), 0);
  ExpectMesh(model(), facets);

  // Bytes after the last record are ignored.
  ASSERT_EQ(Read(BinaryStl(facets) + "trailing bytes"), 0);
  ExpectMesh(model(), facets);

  // A bare header with a count of zero is a valid file with an empty mesh, not a failure.
  ASSERT_EQ(Read(BinaryStl({})), 0);
  EXPECT_EQ(model().elementCount, 0);
  EXPECT_EQ(model().nodeCount, 0);
}

TEST_F(StlReaderTest, TextWithoutFacetsIsHandedToTheBinaryReader) {
  // Too short for a binary file: the binary reader fails.
  EXPECT_EQ(Read("solid empty\nendsolid empty\n"), 1);
  EXPECT_EQ(Read(""), 1);
  // Long enough, and its count bytes (offset 80) say zero facets.
  std::string text = "solid nothing\n" + std::string(100, ' ');
  // Without this the count bytes would be four spaces, 0x20202020 or 538976288 facets, far more
  // than the file holds.
  text.replace(80, 4, std::string(4, '\0'));
  EXPECT_EQ(Read(text), 0);
  EXPECT_EQ(model().elementCount, 0);
}

TEST_F(StlReaderTest, RejectsCountsTheFileCannotHoldWithoutTakingStorage) {
  OutOfMemoryRecorder messages;
  const std::vector<Facet> facets = SomeFacets(2);
  // Two facets take 184 bytes. The files claim a third facet (234 bytes), claim counts at the
  // limits of 32-bit integers, lack the last byte, or end inside the count.
  const std::string files[] = {
      BinaryStl(facets, "binary", 3),
      BinaryStl(facets, "binary", 0xFFFFFFFF),
      BinaryStl(facets, "binary", 0x7FFFFFFF),
      BinaryStl(facets).substr(0, 84 + 99),
      std::string(83, '\0'),
  };
  for (const std::string& bytes : files) {
    EXPECT_EQ(Read(bytes), 1);
    EXPECT_EQ(model().nodeCount, 0);
    EXPECT_EQ(model().elementCount, 0);
    EXPECT_EQ(model().nodes, nullptr);
  }
  // The oversized counts must fail against the file's size, not through an allocation that runs
  // out of memory.
  EXPECT_EQ(messages.Count(), 0);
}

TEST_F(StlReaderTest, EveryTruncationOfAValidFileReadsCleanly) {
  const std::vector<Facet> facets = SomeFacets(3);
  const std::string binary = BinaryStl(facets);
  for (size_t size = 0; size < binary.size(); ++size) {
    // The count still says three facets, so even one missing byte fails the whole file; no partial
    // mesh is returned.
    EXPECT_EQ(Read(binary.substr(0, size)), 1) << size;
    EXPECT_EQ(model().nodes, nullptr) << size;
  }
  const std::string ascii = AsciiStl(facets);
  for (size_t size = 0; size < ascii.size(); ++size) {
    const int result = Read(ascii.substr(0, size));
    if (result == 0) {
      // The last facet may have lost the end of its third vertex line.
      const int32_t complete = model().elementCount;
      ASSERT_LE(complete, 3);
      ASSERT_EQ(model().nodeCount, 3 * complete);
      // Leaves out the last facet's three nodes: with 9 nodes, i runs from 0 to 5. A cut can
      // shorten the last number, 4.125 to 4.1, and the facet still counts as complete.
      for (int32_t i = 0; i + 3 < model().nodeCount; ++i) EXPECT_EQ(model().nodes[i].z, facets[i / 3][i % 3].z);
    } else {
      EXPECT_EQ(model().nodeCount, 0);
    }
  }
}

TEST_F(StlReaderTest, MissingFileFails) {
  EXPECT_EQ(ReadStl(m_dir.File("absent.stl").c_str(), m_mesh.model), 1);
  EXPECT_EQ(ReadStl(m_dir.Path().c_str(), m_mesh.model), 1);
}

TEST_F(StlReaderTest, ChunkBordersAnywhereGiveTheSameMesh) {
  // The fixed seed makes the same text on every run, so a failure can be repeated.
  std::mt19937 random(11);
  std::vector<Facet> facets;
  std::string text = "solid random\r\n";
  for (int i = 0; i < 300; ++i) {
    const Facet f = {{double(random() % 1000) / 8, -double(i), 1e-3 * i}, {1, double(i), 2}, {3, 4, double(random() % 77)}};
    facets.push_back(f);
    // Mix line ends, layouts and noise lines between the facets.
    text += AsciiFacet(f, (i % 3 == 0) ? "\r\n" : "\n");
    if (i % 5 == 0) text += "facet\nendfacet\n";  // an opened facet swallows the next facet line
    if (i % 5 == 0) text += "vertex 9 9 9\nvertex 9 9 9\nvertex 9 9 9\n";
    if (i % 37 == 0) text += std::string(4990 + random() % 20, 'n') + "\n";  // around the piece limit
  }
  ASSERT_EQ(Read(text), 0);
  // The stray vertex lines may add facets of their own, so the first read, at the default chunk
  // size, is the reference and not the facets list.
  const int32_t elements = model().elementCount;
  // A copy is needed because the next Read frees the model's nodes.
  const std::vector<MeshNode> nodes(model().nodes, model().nodes + model().nodeCount);

  // Chunks of 3 bytes are shorter than the word "facet", so borders fall inside words and numbers
  // and between "\r" and "\n".
  for (uint64_t chunk : {3u, 61u, 997u, 65536u}) {
    ketmo::SetTextChunkBytesForTesting(chunk);
    ASSERT_EQ(Read(text), 0) << chunk;
    ASSERT_EQ(model().elementCount, elements) << chunk;
    for (int32_t i = 0; i < model().nodeCount; ++i) {
      ASSERT_EQ(model().nodes[i].x, nodes[i].x) << chunk << " node " << i;
      ASSERT_EQ(model().nodes[i].z, nodes[i].z) << chunk << " node " << i;
    }
  }
}

}  // namespace
