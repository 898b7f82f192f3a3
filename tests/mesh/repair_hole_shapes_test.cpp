// Holes whose shape used to leave the repair with defects: a lone element
// (or two) inside a hole, touching the rest only at its corners, and a flat
// rim with three corners on one line. The repaired mesh must check sound
// however the hole lies, whatever the file's order, whichever way the lone
// element faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mesh/hole_filling.h"
#include "mesh/mesh_check.h"
#include "mesh/mesh_repair.h"
#include "support/check_meshes.h"
#include "support/hole_shapes.h"
#include "support/mesh_fixtures.h"

namespace {

struct Case {
  std::string name;
  std::function<HoleShape()> make;
};

const Case kShapes[] = {
    {"lone triangle", [] { return LoneElements(false, {{{2, 2}, {3, 2}, {3, 3}}}, false); }},
    {"lone triangle, turned over", [] { return LoneElements(false, {{{2, 2}, {3, 2}, {3, 3}}}, true); }},
    {"lone pair", [] { return LoneElements(false, {{{2, 2}, {3, 2}, {3, 3}}, {{2, 2}, {3, 3}, {2, 3}}}, false); }},
    {"lone pair, turned over",
     [] { return LoneElements(false, {{{2, 2}, {3, 2}, {3, 3}}, {{2, 2}, {3, 3}, {2, 3}}}, true); }},
    // Two triangles touching at one corner: their outline is a bow tie.
    {"bow tie", [] { return LoneElements(false, {{{2, 2}, {3, 3}, {2, 3}}, {{3, 3}, {4, 3}, {4, 4}}}, false); }},
    {"bow tie, turned over",
     [] { return LoneElements(false, {{{2, 2}, {3, 3}, {2, 3}}, {{3, 3}, {4, 3}, {4, 4}}}, true); }},
    {"bow tie, one half turned over",
     [] {
       HoleShape shape = LoneElements(false, {{{2, 2}, {3, 3}, {2, 3}}, {{3, 3}, {4, 3}, {4, 4}}}, false);
       const size_t e = ElementAt(shape, {{3, 3}, {4, 3}, {4, 4}});
       std::reverse(shape.elements[e].begin(), shape.elements[e].end());
       return shape;
     }},
    {"lone quadrilateral", [] { return LoneElements(true, {{{2, 2}, {3, 2}, {3, 3}, {2, 3}}}, false); }},
    {"lone quadrilateral, turned over", [] { return LoneElements(true, {{{2, 2}, {3, 2}, {3, 3}, {2, 3}}}, true); }},
    {"pyramid with a corner on a straight side of its open base", Pyramid},
};

// Quarter and half turns about the axes (exact on every coordinate, so
// corners on one line stay so).
const std::pair<std::string, MeshNode (*)(const MeshNode&)> kTurns[] = {
    {"as made", [](const MeshNode& p) { return p; }},
    {"a quarter turn about z", [](const MeshNode& p) { return MeshNode{-p.y, p.x, p.z}; }},
    {"axes round", [](const MeshNode& p) { return MeshNode{p.z, p.x, p.y}; }},
    {"a half turn about x", [](const MeshNode& p) { return MeshNode{p.x, -p.y, -p.z}; }},
};

// The shape as a file might hold it: turned, its nodes, elements and each
// element's corners (going round as before) in another order, or every
// element on nodes of its own (as STL stores facets).
MeshModel AsFile(const HoleShape& shape, MeshNode (*turn)(const MeshNode&), int order, std::mt19937& random) {
  std::vector<MeshNode> nodes;
  for (const MeshNode& p : shape.nodes) nodes.push_back(turn(p));
  std::vector<std::vector<int32_t>> elements = shape.elements;
  if (order == 1) {
    std::vector<int32_t> newIndex(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) newIndex[i] = int32_t(i);
    std::shuffle(newIndex.begin(), newIndex.end(), random);
    std::vector<MeshNode> shuffled(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) shuffled[size_t(newIndex[i])] = nodes[i];
    nodes = shuffled;
    for (auto& element : elements) {
      for (int32_t& corner : element) corner = newIndex[size_t(corner)];
      std::rotate(element.begin(), element.begin() + std::ptrdiff_t(random() % element.size()), element.end());
    }
    std::shuffle(elements.begin(), elements.end(), random);
  }
  MeshModel model = MakeMesh(nodes, elements);
  return order == 2 ? Soup(model) : model;
}

const char* const kOrders[] = {"in order", "shuffled", "as separate facets"};

TEST(RepairHoleShapes, EveryShapeComesOutSoundHoweverItLiesInTheFile) {
  std::mt19937 random(13);
  for (const Case& c : kShapes) {
    const HoleShape shape = c.make();
    for (const auto& [turnName, turn] : kTurns) {
      for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(c.name + ", " + turnName + ", " + kOrders[order]);
        MeshModel model = AsFile(shape, turn, order, random);
        MeshRepairReport report;
        ASSERT_EQ(RepairMesh(model, {}, report), 0);
        EXPECT_EQ(report.holes.filled, report.holes.holes);
        MeshCheckResult check;
        ASSERT_EQ(CheckMesh(model, check), 0);
        EXPECT_EQ(check.openEdges, 0);
        EXPECT_EQ(check.nonManifoldEdges, 0);
        EXPECT_EQ(check.inconsistentEdges, 0);
        EXPECT_EQ(check.degenerateElements, 0);
        EXPECT_EQ(check.duplicateElements, 0);
        EXPECT_EQ(check.crossingElements, 0);
        EXPECT_TRUE(check.Sound());
        FreeMesh(model);
      }
    }
  }
}

TEST(RepairHoleShapes, TheMenusFillingNeitherRepeatsNorCrossesTheLoneElements) {
  // The menu adds triangles only: an element turned over stays so (its
  // edges inconsistent until 向きをそろえる), but nothing else is left.
  for (const Case& c : kShapes) {
    SCOPED_TRACE(c.name);
    const HoleShape shape = c.make();
    MeshModel model = MakeMesh(shape.nodes, shape.elements);
    HoleFillResult result;
    ASSERT_EQ(FillHoles(model, {}, result), 0);
    EXPECT_EQ(result.filled, result.holes);
    MeshModel filled = WithTriangles(model, result.triangles);
    MeshCheckResult check;
    ASSERT_EQ(CheckMesh(filled, check), 0);
    EXPECT_EQ(check.openEdges, 0);
    EXPECT_EQ(check.nonManifoldEdges, 0);
    EXPECT_EQ(check.degenerateElements, 0);
    EXPECT_EQ(check.duplicateElements, 0);
    EXPECT_EQ(check.crossingElements, 0);
    FreeMesh(filled);
    FreeMesh(model);
  }
}

}  // namespace
