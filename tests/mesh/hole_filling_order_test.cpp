// The patch of a hole depends on the hole alone: the menu's filling (on the
// mesh in the file's order) and the repair's (on the mesh welded and put in a
// spatial order first) close each hole with the same triangles, whatever the
// order of the nodes, of the elements and of each element's corners, and a
// turned mesh gets the turned patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/hole_filling.h"
#include "mesh/mesh_formats.h"
#include "mesh/mesh_repair.h"
#include "mesh_test_support.h"
#include "support/check_meshes.h"
#include "support/mesh_fixtures.h"

namespace {

using Elements = std::vector<std::vector<int32_t>>;
using Place = std::array<double, 3>;
// A patch triangle by its corners' places, from its least place on (its
// orientation kept), and a patch as the set of them.
using Triangle = std::array<Place, 3>;
using Patch = std::set<Triangle>;

Place PlaceOf(const MeshNode& node) { return {node.x, node.y, node.z}; }

Triangle TriangleOf(Place a, Place b, Place c) {
  while (!(a <= b && a <= c)) std::tie(a, b, c) = std::make_tuple(b, c, a);
  return {a, b, c};
}

Patch PatchOf(const MeshModel& model, const std::vector<MeshElement>& triangles) {
  Patch patch;
  for (const MeshElement& t : triangles) {
    patch.insert(TriangleOf(PlaceOf(model.nodes[t.indices[0]]), PlaceOf(model.nodes[t.indices[1]]),
                            PlaceOf(model.nodes[t.indices[2]])));
  }
  return patch;
}

// What 編集 > 穴を埋める adds.
Patch MenuPatch(const MeshModel& model) {
  HoleFillResult result;
  EXPECT_EQ(FillHoles(model, {}, result), 0);
  return PatchOf(model, result.triangles);
}

// What ketmo --repair adds: the last elements of the repaired copy.
Patch RepairPatch(const MeshModel& model) {
  MeshModel copy = MakeMesh(check_meshes_detail::Nodes(model), check_meshes_detail::Elements(model));
  MeshRepairReport report;
  EXPECT_EQ(RepairMesh(copy, {}, report), 0);
  const std::vector<MeshElement> added(copy.elements + copy.elementCount - report.holes.triangles.size(),
                                       copy.elements + copy.elementCount);
  Patch patch = PatchOf(copy, added);
  FreeMesh(copy);
  return patch;
}

// The same mesh with its nodes, its elements and each element's corners
// (going round as before) in another order.
MeshModel Shuffled(const MeshModel& model, std::mt19937& random) {
  std::vector<int32_t> newIndex(size_t(model.nodeCount));
  for (int32_t i = 0; i < model.nodeCount; ++i) newIndex[size_t(i)] = i;
  std::shuffle(newIndex.begin(), newIndex.end(), random);
  std::vector<MeshNode> nodes(size_t(model.nodeCount));
  for (int32_t i = 0; i < model.nodeCount; ++i) nodes[size_t(newIndex[size_t(i)])] = model.nodes[i];
  Elements elements;
  for (const auto& element : check_meshes_detail::Elements(model)) {
    std::vector<int32_t> corners;
    for (const int32_t corner : element) corners.push_back(newIndex[size_t(corner)]);
    std::rotate(corners.begin(), corners.begin() + std::ptrdiff_t(random() % corners.size()), corners.end());
    elements.push_back(corners);
  }
  std::shuffle(elements.begin(), elements.end(), random);
  return MakeMesh(nodes, elements);
}

// Quarter turns and half turns about the axes: exact on every coordinate.
struct Turn {
  std::string name;
  Place (*apply)(const Place&);
  Place (*undo)(const Place&);
};

const Turn kTurns[] = {
    {"a quarter turn about z", [](const Place& p) { return Place{-p[1], p[0], p[2]}; },
     [](const Place& p) { return Place{p[1], -p[0], p[2]}; }},
    {"axes round", [](const Place& p) { return Place{p[2], p[0], p[1]}; },
     [](const Place& p) { return Place{p[1], p[2], p[0]}; }},
    {"a half turn about x", [](const Place& p) { return Place{p[0], -p[1], -p[2]}; },
     [](const Place& p) { return Place{p[0], -p[1], -p[2]}; }},
};

MeshModel Turned(const MeshModel& model, const Turn& turn) {
  std::vector<MeshNode> nodes;
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    const Place p = turn.apply(PlaceOf(model.nodes[i]));
    nodes.push_back({p[0], p[1], p[2]});
  }
  return MakeMesh(nodes, check_meshes_detail::Elements(model));
}

Patch Undone(const Patch& patch, const Turn& turn) {
  Patch undone;
  for (const Triangle& t : patch) undone.insert(TriangleOf(turn.undo(t[0]), turn.undo(t[1]), turn.undo(t[2])));
  return undone;
}

// Holes of `edges` edges cut into the model: from each seed element, the
// elements reached breadth first until their outline has that many edges; a
// region that never has, or that would touch one cut before, is passed over.
MeshModel WithHoles(const MeshModel& model, const std::vector<int32_t>& seeds, size_t edges) {
  const Elements elements = check_meshes_detail::Elements(model);
  auto edgeOf = [](int32_t a, int32_t b) { return std::pair{std::min(a, b), std::max(a, b)}; };
  std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> byEdge;
  for (size_t e = 0; e < elements.size(); ++e) {
    for (size_t k = 0; k < elements[e].size(); ++k) {
      byEdge[edgeOf(elements[e][k], elements[e][(k + 1) % elements[e].size()])].push_back(e);
    }
  }
  std::set<size_t> cut;
  std::set<int32_t> cutNodes;
  for (const int32_t seed : seeds) {
    std::vector<size_t> region{size_t(seed)};
    std::set<size_t> in{size_t(seed)};
    auto outline = [&] {
      std::map<std::pair<int32_t, int32_t>, int> count;
      for (const size_t e : in) {
        for (size_t k = 0; k < elements[e].size(); ++k) ++count[edgeOf(elements[e][k], elements[e][(k + 1) % elements[e].size()])];
      }
      return size_t(std::count_if(count.begin(), count.end(), [](const auto& c) { return c.second == 1; }));
    };
    // A region grows by about one edge of outline per element: one that has
    // not hit the count by far will not.
    for (size_t next = 0; next < region.size() && region.size() < 4 * edges && outline() != edges; ++next) {
      const auto& element = elements[region[next]];
      for (size_t k = 0; k < element.size() && outline() != edges; ++k) {
        for (const size_t other : byEdge[edgeOf(element[k], element[(k + 1) % element.size()])]) {
          if (in.insert(other).second) {
            region.push_back(other);
            if (outline() == edges) break;
          }
        }
      }
    }
    std::set<int32_t> nodes;
    for (const size_t e : in) nodes.insert(elements[e].begin(), elements[e].end());
    const bool touches = std::any_of(nodes.begin(), nodes.end(), [&](int32_t n) { return cutNodes.count(n) > 0; });
    if (outline() != edges || touches) continue;
    cut.insert(in.begin(), in.end());
    cutNodes.insert(nodes.begin(), nodes.end());
  }
  Elements kept;
  for (size_t e = 0; e < elements.size(); ++e) {
    if (!cut.count(e)) kept.push_back(elements[e]);
  }
  return MakeMesh(check_meshes_detail::Nodes(model), kept);
}

TEST(HoleFillingOrder, TheMenuAndTheRepairPatchThePawnsHolesAlikeInEveryOrder) {
  ScopedModel pawn;
  ASSERT_EQ(ketmo::ReadMeshFile(KETMO_SAMPLES_DIR "/pawn.wrl", pawn.model), 0);
  std::vector<int32_t> seeds;
  for (int32_t e = 37; e < pawn.model.elementCount; e += 61) seeds.push_back(e);
  MeshModel holed = WithHoles(pawn.model, seeds, 20);
  const Patch menu = MenuPatch(holed);
  ASSERT_GT(menu.size(), 18u * 8);  // eight holes of 20 edges at least
  EXPECT_EQ(RepairPatch(holed), menu) << "the repair";
  std::mt19937 random(20);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("shuffle " + std::to_string(round));
    MeshModel shuffled = Shuffled(holed, random);
    EXPECT_EQ(MenuPatch(shuffled), menu) << "the menu";
    EXPECT_EQ(RepairPatch(shuffled), menu) << "the repair";
    FreeMesh(shuffled);
  }
  FreeMesh(holed);
}

TEST(HoleFillingOrder, ATurnedMeshGetsTheTurnedPatch) {
  // A sphere whose nodes are moved a little at random, so that no two
  // triangulations of a hole weigh the same: the best is one, whichever
  // corner the rim is numbered from after the turn.
  MeshModel sphere = Sphere(1, 24, 12, {0, 0, 0});
  std::mt19937 random(24);
  std::uniform_real_distribution<double> jitter(-0.02, 0.02);
  for (int32_t i = 0; i < sphere.nodeCount; ++i) {
    sphere.nodes[i].x += jitter(random), sphere.nodes[i].y += jitter(random), sphere.nodes[i].z += jitter(random);
  }
  MeshModel holed = WithHoles(sphere, {30, 150, 260, 400}, 16);
  const Patch menu = MenuPatch(holed);
  ASSERT_GT(menu.size(), 14u * 3);
  for (const Turn& turn : kTurns) {
    SCOPED_TRACE(turn.name);
    MeshModel turned = Turned(holed, turn);
    EXPECT_EQ(Undone(MenuPatch(turned), turn), menu) << "the menu";
    MeshModel shuffled = Shuffled(turned, random);
    EXPECT_EQ(Undone(RepairPatch(shuffled), turn), menu) << "the repair, shuffled";
    FreeMesh(shuffled);
    FreeMesh(turned);
  }
  FreeMesh(holed);
  FreeMesh(sphere);
}

}  // namespace
