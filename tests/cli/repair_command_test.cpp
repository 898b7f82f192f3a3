// ketmo --repair run as a child process: what it writes, prints and returns.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string>

#include "mesh/mesh_writers.h"
#include "mesh/stl_reader.h"
#include "support/check_meshes.h"
#include "support/hole_shapes.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "ketmo_process.h"

namespace {

// A unit cube of triangles with its face x = 1 (facets 4 and 5) left out,
// turned inside out but for one facet, and one facet written twice: every
// step of the repair has something to do.
std::string WriteDamagedCube(const TempDir& folder) {
  // Facet 5 is removed before 4, because removing 4 first would move 5 into its place. Ten of the
  // twelve facets remain, nine of them are flipped, and the copy of facet 0 makes eleven in the
  // file.
  MeshModel cube = WithDuplicate(
      FlippedElements(WithoutElement(WithoutElement(TriangleCube(), 5), 4), {0, 1, 2, 3, 4, 5, 6, 7, 8}), 0);
  const std::string path = folder.File("damaged.stl");
  WriteStlAscii(path.c_str(), cube);
  FreeMesh(cube);
  return path;
}

// The figures printed follow from the damage: one duplicate goes, the nine flipped facets turn
// back, and the square hole of four edges takes two triangles.
TEST(RepairCommand, CleansOrientsAndFillsThenWritesAClosedOutwardMeshAndLeavesTheInputAlone) {
  TempDir folder;
  const std::string input = WriteDamagedCube(folder);
  const std::string before = ReadFileBytes(input);
  const std::string output = folder.File("repaired.stl");
  const Outcome run = Ketmo({"--repair", input, output});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("removed: 0 degenerate elements, 1 duplicate elements\n"), std::string::npos) << run.out;
  // Turning the one odd facet would also make the mesh consistent, but inside out. Nine flips and
  // a volume of 1 show that outward was chosen.
  EXPECT_NE(run.out.find("flipped: 9 elements\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("holes: 1 found, 1 filled with 2 triangles, 0 too large, 0 not filled\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("open edges: 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("volume: 1\n"), std::string::npos) << run.out;
  // The input is a separate file from the output and must not change by a byte.
  EXPECT_EQ(ReadFileBytes(input), before);

  // The written file checks sound on its own.
  const Outcome check = Ketmo({"--check", output, "--json"});
  EXPECT_EQ(check.status, 0) << check.out;
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(check.out)).object();
  // Ten facets left after the duplicate is removed, plus the two that fill the hole.
  EXPECT_EQ(object["elements"].toInt(), 12);
  EXPECT_TRUE(object["sound"].toBool());
  EXPECT_NEAR(object["volume"].toDouble(), 1.0, 1e-12);
}

// Repairs each shape and then checks the written file in a second run, so the verdict rests on the
// file and not on what --repair says of its own work.
TEST(RepairCommand, HolesRoundLoneElementsAndOverCornersInALineComeOutSound) {
  // As an STL file holds them (every facet on nodes of its own): the check
  // of the written file must find nothing left.
  TempDir folder;
  const struct {
    std::string name;
    HoleShape shape;
  } cases[] = {
      {"lone-triangle-turned", LoneElements(false, {{{2, 2}, {3, 2}, {3, 3}}}, true)},
      {"bow-tie-half-turned", [] {
         // The two triangles touch only at the corner (3, 3). Reversing the corners of the second
         // turns it over, so the two no longer face the same way. The lambda is called on the spot
         // to build the shape within the table.
         HoleShape shape = LoneElements(false, {{{2, 2}, {3, 3}, {2, 3}}, {{3, 3}, {4, 3}, {4, 4}}}, false);
         auto& half = shape.elements[ElementAt(shape, {{3, 3}, {4, 3}, {4, 4}})];
         std::reverse(half.begin(), half.end());
         return shape;
       }()},
      {"pyramid", Pyramid()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshModel model = MakeMesh(c.shape.nodes, c.shape.elements);
    const std::string input = folder.File(c.name + ".stl"), output = folder.File(c.name + "-repaired.stl");
    WriteStlAscii(input.c_str(), model);
    FreeMesh(model);
    const Outcome run = Ketmo({"--repair", input, output});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const Outcome check = Ketmo({"--check", output});
    EXPECT_EQ(check.status, 0) << check.out;
    // Each kind of defect is looked for by its own line, so a failure names the kind that is left.
    for (const char* line : {"open edges: 0\n", "non-manifold edges: 0\n", "inconsistent edges: 0\n",
                             "degenerate elements: 0\n", "duplicate elements: 0\n", "crossing elements: 0\n"}) {
      EXPECT_NE(check.out.find(line), std::string::npos) << line << check.out;
    }
  }
}

// The hole has four edges and the limit is three, so it is counted as found and as too large, and
// no triangle is added. The run still reports on its output but ends with status 4.
TEST(RepairCommand, AHoleOverTheLimitStaysOpenAndIsNamedWithExitFour) {
  TempDir folder;
  const std::string input = WriteDamagedCube(folder);
  const std::string output = folder.File("repaired.obj");
  const Outcome run = Ketmo({"--repair", input, output, "--max-hole", "3", "--json"});
  EXPECT_EQ(run.status, 4) << run.err;
  // The message goes to standard error, which leaves standard output as pure JSON for the parsing
  // below.
  EXPECT_EQ(run.err, "ketmo: " + output + " still has defects: open edges 4\n");
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  const QJsonObject repair = object["repair"].toObject();
  EXPECT_EQ(repair["holes"].toInt(), 1);
  EXPECT_EQ(repair["holes_too_large"].toInt(), 1);
  EXPECT_EQ(repair["triangles_added"].toInt(), 0);
  EXPECT_EQ(object["open_edges"].toInt(), 4);
  EXPECT_FALSE(object["sound"].toBool());
}

// Status 2 stands for a command line that is refused and status 1 for an input that cannot be
// read. The limit of 2 is refused because a hole has at least three edges.
TEST(RepairCommand, RefusesWhatItCannotDoBeforeWritingAnything) {
  TempDir folder;
  const std::string input = WriteDamagedCube(folder);
  const std::string before = ReadFileBytes(input);
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"--repair", input, input}, 2, "ketmo: cannot write " + input + ": it is the input file " + input},
      {{"--repair", input}, 2, "ketmo: --repair takes IN and OUT"},
      {{"--repair", input, folder.File("out.stl"), "--max-hole", "2"}, 2,
       "ketmo: --max-hole wants a whole number of edges, 3 or more, not '2'"},
      {{"--check", input, "--max-hole", "5"}, 2, "ketmo: --max-hole belongs to --repair"},
      {{"--repair", input, folder.File("out.xyz")}, 2,
       "ketmo: cannot write " + folder.File("out.xyz") + ": the name must end in .stl, .wrl, .obj, .ply, .off or .3mf"},
      {{"--repair", folder.File("absent.stl"), folder.File("out.stl")}, 1,
       "ketmo: cannot read " + folder.File("absent.stl") + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    const Outcome run = Ketmo(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Only the first line is compared, since a short usage may follow it.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
  }
  EXPECT_EQ(ReadFileBytes(input), before);
  // The damaged cube is still the only entry, so none of the refused runs left an output, not even
  // an empty one.
  EXPECT_EQ(folder.EntryCount(), 1);
}

}  // namespace
