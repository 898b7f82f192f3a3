/*
 * Tests the STL and VRML writers on exact bytes, on reading back, and on failure. The fixture
 * gives each test a fresh folder and a small model of one triangle, one quadrilateral and an
 * unused node. The expected texts below belong to that model, so a change to its nodes or elements
 * must be carried into both. The later tests build models of their own where size or precision
 * matters, and check that a failed save returns 1 and leaves the old file as it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "mesh/mesh_check.h"
#include "mesh/mesh_writers.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "mesh_test_support.h"
#include "support/file_size_limit.h"
#include "support/mesh_fixtures.h"
#include "support/without_privileges.h"

namespace {

// Two elements over five nodes: a triangle and a quadrilateral in the plane z = 0,
// plus a node that no element uses.
void MakeSmallModel(MeshModel& model) {
  // A failed ASSERT leaves only this helper, but since SetUp calls it, the fatal failure also
  // keeps the test body from running.
  ASSERT_EQ(AllocateMesh(model, 5, 2), 0);
  model.nodeCount = 5;
  model.nodes[0] = {0, 0, 0};
  model.nodes[1] = {1, 0, 0};
  model.nodes[2] = {1, 1, 0};
  model.nodes[3] = {0, 1, 0};
  // Has a negative number, one needing eight significant digits and a tiny one. No element uses
  // the node, so it appears in the VRML text and not in the STL.
  model.nodes[4] = {-0.001, 12345.678, 1e-7};
  model.elementCount = 2;
  // The corners run clockwise seen from above, so the normal is 0 0 -1. The fourth index is
  // filler, as the corner count is 3.
  model.elements[0] = {{0, 2, 1, 0}, 3};
  model.elements[1] = {{0, 1, 2, 3}, 4};
}

// The quadrilateral 0 1 2 3 is split along its diagonal from the first corner into 0 1 2 and 0 2
// 3, which keeps the normal at 0 0 1 for both. With the triangle that makes three facets.
const char kSmallStl[] =
    "solid ascii\r\n"
    "   facet normal 0.000000e+000 0.000000e+000 -1.000000e+000\r\n"
    "      outer loop\r\n"
    "         vertex 0.000000e+000 0.000000e+000 0.000000e+000\r\n"
    "         vertex 1.000000e+000 1.000000e+000 0.000000e+000\r\n"
    "         vertex 1.000000e+000 0.000000e+000 0.000000e+000\r\n"
    "      endloop\r\n"
    "   endfacet\r\n"
    "   facet normal 0.000000e+000 0.000000e+000 1.000000e+000\r\n"
    "      outer loop\r\n"
    "         vertex 0.000000e+000 0.000000e+000 0.000000e+000\r\n"
    "         vertex 1.000000e+000 0.000000e+000 0.000000e+000\r\n"
    "         vertex 1.000000e+000 1.000000e+000 0.000000e+000\r\n"
    "      endloop\r\n"
    "   endfacet\r\n"
    "   facet normal 0.000000e+000 0.000000e+000 1.000000e+000\r\n"
    "      outer loop\r\n"
    "         vertex 0.000000e+000 0.000000e+000 0.000000e+000\r\n"
    "         vertex 1.000000e+000 1.000000e+000 0.000000e+000\r\n"
    "         vertex 0.000000e+000 1.000000e+000 0.000000e+000\r\n"
    "      endloop\r\n"
    "   endfacet\r\n"
    "endsolid\r\n";

// Nodes are listed once each and elements refer to them by zero-based index, with -1 closing each
// element. Numbers are right-aligned: the longer 1.2345678e+004 takes one space from the padding
// before it.
const char kSmallVrml[] =
    "#VRML V2.0 utf8\r\n"
    "Shape {\r\n"
    "  appearance Appearance {\r\n"
    "    material Material {\r\n"
    "        diffuseColor 1 1 1\r\n"
    "     }\r\n"
    "  }\r\n"
    "  geometry IndexedFaceSet {\r\n"
    "    coord Coordinate {\r\n"
    "      point [\r\n"
    "          0.000000e+000   0.000000e+000   0.000000e+000\r\n"
    "          1.000000e+000   0.000000e+000   0.000000e+000\r\n"
    "          1.000000e+000   1.000000e+000   0.000000e+000\r\n"
    "          0.000000e+000   1.000000e+000   0.000000e+000\r\n"
    "         -1.000000e-003  1.2345678e+004   1.000000e-007\r\n"  // 1.234568e+004 would read back as 12345.68
    "      ]\r\n"
    "    }\r\n"
    "    coordIndex [\r\n"
    "             0        2        1   -1\r\n"
    "             0        1        2        3   -1\r\n"
    "    ]\r\n"
    "    solid FALSE\r\n"
    "  }\r\n"
    "}\r\n";

class MeshWritersTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeSmallModel(m_small.model); }
  TempDir m_dir;
  ScopedModel m_small;
};

TEST_F(MeshWritersTest, WritesTheExactBytes) {
  const std::string stl = m_dir.File("small.stl");
  const std::string wrl = m_dir.File("small.wrl");
  ASSERT_EQ(WriteStlAscii(stl.c_str(), m_small.model), 0);
  ASSERT_EQ(WriteVrml(wrl.c_str(), m_small.model), 0);
  EXPECT_EQ(ReadFileBytes(stl), kSmallStl);
  EXPECT_EQ(ReadFileBytes(wrl), kSmallVrml);
}

TEST_F(MeshWritersTest, AnEmptyModelGivesTheFrameOnly) {
  MeshModel empty;
  const std::string stl = m_dir.File("empty.stl");
  const std::string wrl = m_dir.File("empty.wrl");
  ASSERT_EQ(WriteStlAscii(stl.c_str(), empty), 0);
  ASSERT_EQ(WriteVrml(wrl.c_str(), empty), 0);
  EXPECT_EQ(ReadFileBytes(stl), "solid ascii\r\nendsolid\r\n");
  EXPECT_NE(ReadFileBytes(wrl).find("      point [\r\n      ]\r\n    }\r\n    coordIndex [\r\n    ]\r\n"),
            std::string::npos);
}

TEST_F(MeshWritersTest, ReadersReadTheOutputBack) {
  const std::string wrl = m_dir.File("back.wrl");
  ASSERT_EQ(WriteVrml(wrl.c_str(), m_small.model), 0);
  ScopedModel back;
  ASSERT_EQ(ReadVrml(wrl.c_str(), back.model), 0);
  ASSERT_EQ(back.model.nodeCount, 5);
  for (int i = 0; i < 5; ++i) {
    const MeshNode& a = m_small.model.nodes[i];
    const MeshNode& b = back.model.nodes[i];
    // Compared exactly, without a tolerance: the text must carry enough digits to give back the
    // same double.
    for (auto [x, y] : {std::pair{a.x, b.x}, {a.y, b.y}, {a.z, b.z}}) EXPECT_EQ(x, y);
  }
  ASSERT_EQ(back.model.elementCount, 2);
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(back.model.elements[e].cornerCount, m_small.model.elements[e].cornerCount);
    // Runs over all four indices, so the triangle's unused fourth one must also come back as 0.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(back.model.elements[e].indices[c], m_small.model.elements[e].indices[c]);
  }

  const std::string stl = m_dir.File("back.stl");
  ASSERT_EQ(WriteStlAscii(stl.c_str(), m_small.model), 0);
  ScopedModel facets;
  ASSERT_EQ(ReadStl(stl.c_str(), facets.model), 0);
  // The reader makes three nodes per facet, so nodes 6 to 8 are the quadrilateral's corners 0, 2
  // and 3: node 7 is (1, 1, 0) and node 8 is (0, 1, 0).
  ASSERT_EQ(facets.model.elementCount, 3);  // the quadrilateral became two facets
  EXPECT_EQ(facets.model.nodes[7].x, 1.0);  // second facet, corner c1 of the quadrilateral
  EXPECT_EQ(facets.model.nodes[8].y, 1.0);  // third facet runs c0, c2, c3
}

// A closed tetrahedron 0.0005 across at x = 1000, its corners as a binary STL
// holds them: with seven significant digits two of its corners would merge.
MeshModel SmallTetrahedronFarOut() {
  const double x = 1000.0f;
  const double d = 0.0005f;
  // Floats near 1000 lie about 0.000061 apart, so 1000.0005f is really 1000.00048828125. Seven
  // digits would write that as 1.000000e+003, the same as corner 0. Each of the six edges is used
  // twice, once in each direction, which makes the surface closed and consistent.
  return MakeMesh({{x, 0, 0}, {double(1000.0005f), 0, 0}, {x, d, 0}, {x, 0, d}},
                  {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
}

TEST_F(MeshWritersTest, ASmallPartFarFromTheOriginComesBackIdenticalAndClosed) {
  ScopedModel part{SmallTetrahedronFarOut()};
  const MeshModel& model = part.model;
  const std::string stl = m_dir.File("part.stl");
  const std::string wrl = m_dir.File("part.wrl");
  ASSERT_EQ(WriteStlAscii(stl.c_str(), model), 0);
  ASSERT_EQ(WriteVrml(wrl.c_str(), model), 0);
  ScopedModel fromStl;
  ScopedModel fromVrml;
  ASSERT_EQ(ReadStl(stl.c_str(), fromStl.model), 0);
  ASSERT_EQ(ReadVrml(wrl.c_str(), fromVrml.model), 0);

  // The STL file holds each facet's corners, the VRML file the nodes.
  ASSERT_EQ(fromStl.model.nodeCount, 3 * model.elementCount);
  ASSERT_EQ(fromVrml.model.nodeCount, model.nodeCount);
  for (int32_t e = 0; e < model.elementCount; ++e) {
    for (int c = 0; c < 3; ++c) {
      const MeshNode& written = model.nodes[model.elements[e].indices[c]];
      // Facets keep the order of the elements, so corner c of element e is node 3 * e + c.
      const MeshNode& read = fromStl.model.nodes[3 * e + c];
      EXPECT_TRUE(read.x == written.x && read.y == written.y && read.z == written.z) << "facet " << e << " corner " << c;
    }
  }
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    const MeshNode& written = model.nodes[i];
    const MeshNode& read = fromVrml.model.nodes[i];
    EXPECT_TRUE(read.x == written.x && read.y == written.y && read.z == written.z) << "node " << i;
  }

  for (const MeshModel* back : {&fromStl.model, &fromVrml.model}) {
    MeshCheckResult check;
    ASSERT_EQ(CheckMesh(*back, check), 0);
    // The twelve nodes from the STL file must fall together into four places, which needs shared
    // corners to have read back exactly equal.
    EXPECT_EQ(check.positions, 4);
    EXPECT_EQ(check.degenerateElements, 0);
    EXPECT_TRUE(check.closed);
    EXPECT_TRUE(check.Sound());
  }
}

TEST_F(MeshWritersTest, ReplacesTheWholeOldContent) {
  // Far longer than the new text, so any old bytes left behind it would show in the comparison.
  const std::string path = m_dir.Write("old.stl", std::string(100000, 'x'));
  ASSERT_EQ(WriteStlAscii(path.c_str(), m_small.model), 0);
  EXPECT_EQ(ReadFileBytes(path), kSmallStl);
  EXPECT_EQ(m_dir.EntryCount(), 1);  // no temporary file left behind
}

TEST_F(MeshWritersTest, AFailedWriteReportsFailureAndKeepsTheOldFile) {
  // A model large enough to need several blocks of output.
  ScopedModel big;
  ASSERT_EQ(AllocateMesh(big.model, 30000, 10000), 0);
  big.model.nodeCount = 30000;
  big.model.elementCount = 10000;
  // The nodes keep the zeros of the allocation. Only the amount of output counts: 30000 VRML
  // points at 57 bytes a line are about 1.7 MB, well beyond the 64 KB limit below.
  for (int e = 0; e < 10000; ++e) big.model.elements[e] = {{3 * e, 3 * e + 1, 3 * e + 2, 0}, 3};

  using Writer = int (*)(const char*, const MeshModel&);
  for (Writer write : {Writer(&WriteStlAscii), Writer(&WriteVrml)}) {
    const std::string path = m_dir.Write("keep.dat", "the old content");
    {
      // Set after the old file is written, and confined to this block so that it covers just the
      // failing write.
      FileSizeLimit limit(64 * 1024);
      EXPECT_EQ(write(path.c_str(), big.model), 1);
    }
    EXPECT_EQ(ReadFileBytes(path), "the old content");
    EXPECT_EQ(m_dir.EntryCount(), 1);

    // This device opens normally but refuses the data as if the disk were full, so the error must
    // be noticed when the bytes go out. The next path fails earlier, as its folder does not exist.
    EXPECT_EQ(write("/dev/full", m_small.model), 1);
    EXPECT_EQ(write(m_dir.File("no/such/folder/x").c_str(), m_small.model), 1);
  }
}

// Saved by a process that holds no rights beyond the permission bits.
TEST_F(MeshWritersTest, ProtectedFilesAndFoldersKeepWhatIsThere) {
  using Writer = int (*)(const char*, const MeshModel&);
  for (Writer write : {Writer(&WriteStlAscii), Writer(&WriteVrml)}) {
    for (const bool fileThere : {true, false}) {
      SCOPED_TRACE(fileThere ? "write-protected file in a writable folder" : "new file in a protected folder");
      TempDir dir;
      // Lets other users enter the temporary folder; otherwise the process without privileges
      // would fail here and not at the protection under test.
      chmod(dir.Path().c_str(), 0755);
      const std::string folder = dir.File("folder");
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      const std::string path = folder + "/mesh.dat";
      if (fileThere) {
        dir.Write("folder/mesh.dat", "the old content");
        // A writable folder alone would allow a new file to be renamed over this one, so the
        // writer has to respect the file's own mode as well.
        chmod(path.c_str(), 0444);
        ASSERT_TRUE(WithoutPrivileges::Give(path));
        ASSERT_TRUE(WithoutPrivileges::Give(folder));
      }
      const int result = WithoutPrivileges::Run([&] { return write(path.c_str(), m_small.model); });
      // Must come before the check of the result, which means nothing if the privileges could not
      // be dropped.
      KETMO_SKIP_IF_CANNOT_DROP(result);
      EXPECT_EQ(result, 1);
      if (fileThere) {
        EXPECT_EQ(ReadFileBytes(path), "the old content");
      }
      // Counts the folder's entries, so a temporary or partial file left by the failed save would
      // be noticed.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), fileThere ? 1 : 0);
    }
  }
}

}  // namespace
