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
#include "support/mesh_fixtures.h"

namespace {

using Elements = std::vector<std::vector<int32_t>>;

struct Shape {
  std::vector<MeshNode> nodes;
  Elements elements;
};

// The box [0, n]^2 x [0, 1] on shared nodes, facing outward: its top and
// bottom cut into unit squares (each as two triangles, or whole), its sides
// one quadrilateral per unit.
Shape GridBox(int n, bool quadrilaterals) {
  Shape box;
  auto node = [n](int x, int y, int z) { return int32_t((z * (n + 1) + y) * (n + 1) + x); };
  for (int z = 0; z < 2; ++z) {
    for (int y = 0; y <= n; ++y) {
      for (int x = 0; x <= n; ++x) box.nodes.push_back({double(x), double(y), double(z)});
    }
  }
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const int32_t a = node(x, y, 1), b = node(x + 1, y, 1), c = node(x + 1, y + 1, 1), d = node(x, y + 1, 1);
      const int32_t e = node(x, y, 0), f = node(x + 1, y, 0), g = node(x + 1, y + 1, 0), h = node(x, y + 1, 0);
      if (quadrilaterals) {
        box.elements.push_back({a, b, c, d});
        box.elements.push_back({e, h, g, f});
      } else {
        box.elements.insert(box.elements.end(), {{a, b, c}, {a, c, d}, {e, g, f}, {e, h, g}});
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    box.elements.push_back({node(i, 0, 0), node(i + 1, 0, 0), node(i + 1, 0, 1), node(i, 0, 1)});
    box.elements.push_back({node(i + 1, n, 0), node(i, n, 0), node(i, n, 1), node(i + 1, n, 1)});
    box.elements.push_back({node(0, i + 1, 0), node(0, i, 0), node(0, i, 1), node(0, i + 1, 1)});
    box.elements.push_back({node(n, i, 0), node(n, i + 1, 0), node(n, i + 1, 1), node(n, i, 1)});
  }
  return box;
}

// The element of the shape whose corners are at exactly these places (on the top, z = 1).
size_t ElementAt(const Shape& shape, std::vector<std::pair<int, int>> corners) {
  for (size_t e = 0; e < shape.elements.size(); ++e) {
    std::vector<std::pair<int, int>> places;
    for (const int32_t c : shape.elements[e]) {
      const MeshNode& p = shape.nodes[size_t(c)];
      if (p.z == 1) places.push_back({int(p.x), int(p.y)});
    }
    if (places.size() != shape.elements[e].size()) continue;
    std::sort(places.begin(), places.end());
    std::sort(corners.begin(), corners.end());
    if (places == corners) return e;
  }
  ADD_FAILURE() << "no such element";
  return 0;
}

// The shape without the elements beside the lone ones (along an edge): the
// lone ones then touch the rest at their corners only. Turned over when `turned`.
Shape Isolated(Shape shape, const std::vector<size_t>& lone, bool turned) {
  auto edgeOf = [](int32_t a, int32_t b) { return std::pair{std::min(a, b), std::max(a, b)}; };
  std::set<std::pair<int32_t, int32_t>> edges;
  for (const size_t e : lone) {
    const auto& element = shape.elements[e];
    for (size_t k = 0; k < element.size(); ++k) edges.insert(edgeOf(element[k], element[(k + 1) % element.size()]));
    if (turned) std::reverse(shape.elements[e].begin(), shape.elements[e].end());
  }
  Elements kept;
  for (size_t e = 0; e < shape.elements.size(); ++e) {
    const auto& element = shape.elements[e];
    bool beside = false;
    for (size_t k = 0; k < element.size(); ++k) beside = beside || edges.count(edgeOf(element[k], element[(k + 1) % element.size()]));
    if (std::find(lone.begin(), lone.end(), e) != lone.end() || !beside) kept.push_back(element);
  }
  shape.elements = kept;
  return shape;
}

Shape LoneElements(bool quadrilaterals, const std::vector<std::vector<std::pair<int, int>>>& lone, bool turned) {
  const Shape box = GridBox(6, quadrilaterals);
  std::vector<size_t> which;
  for (const auto& corners : lone) which.push_back(ElementAt(box, corners));
  return Isolated(box, which, turned);
}

// A pyramid of nine triangles round an open base in a slanted plane, whose
// rim has a corner exactly on the straight side between two others: the
// triangle of those three has no area.
Shape Pyramid() {
  const std::pair<int, int> base[] = {{21, 2},    {11, 18}, {-2, 21}, {-16, 13}, {-21, -2},
                                      {-15, -15}, {-7, -18}, {1, -21}, {16, -14}};
  Shape pyramid;
  for (const auto& [u, v] : base) pyramid.nodes.push_back({3.0 * u + v, u - 2.0 * v, 2.0 * u + v});
  pyramid.nodes.push_back({40, -50, 90});
  for (int32_t i = 0; i < 9; ++i) pyramid.elements.push_back({(i + 1) % 9, i, 9});
  return pyramid;
}

struct Case {
  std::string name;
  std::function<Shape()> make;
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
       Shape shape = LoneElements(false, {{{2, 2}, {3, 3}, {2, 3}}, {{3, 3}, {4, 3}, {4, 4}}}, false);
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
MeshModel AsFile(const Shape& shape, MeshNode (*turn)(const MeshNode&), int order, std::mt19937& random) {
  std::vector<MeshNode> nodes;
  for (const MeshNode& p : shape.nodes) nodes.push_back(turn(p));
  Elements elements = shape.elements;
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
    const Shape shape = c.make();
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
    const Shape shape = c.make();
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
