// The check and the orientation find the same things in a mesh whatever
// order its elements come in: the check works in an order of its own and
// reports in the caller's.
#include "mesh/mesh_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "mesh/compact_mesh.h"
#include "support/check_meshes.h"
#include "support/mesh_fixtures.h"

namespace {

struct Case {
  std::string name;
  MeshModel (*make)();
  // Whether one orientation suits every shell, so that the elements to flip
  // do not depend on where the walk starts.
  bool orientable;
};

const Case kCases[] = {
    {"cube of triangles", [] { return TriangleCube(); }, true},
    {"cube as STL stores it, two facets flipped", [] { return Soup(FlippedElements(TriangleCube(), {3, 8})); }, true},
    {"cube without a facet", [] { return WithoutElement(TriangleCube(), 5); }, true},
    {"cube with a turned copy of a facet", [] { return FlippedElements(WithDuplicate(TriangleCube(), 5), {12}); },
     true},
    {"cube and a facet of no area", [] { return WithZeroAreaFacet(TriangleCube()); }, true},
    {"cube and a collapsed facet", [] { return WithCollapsedFacet(QuadrilateralCube()); }, true},
    {"two cubes sharing an edge", [] { return CubesSharingAnEdge(); }, true},
    {"Moebius band", [] { return MoebiusBand(); }, false},
    {"open sheet", [] { return Sheet(3, 2); }, true},
    {"sphere with every fifth facet flipped",
     [] {
       MeshModel sphere = Sphere(1.0, 24, 12, {4, -2, 7});
       for (int32_t e = 0; e < sphere.elementCount; e += 5) FlipCorners(sphere.elements[e]);
       return sphere;
     },
     true},
    {"cube with a facet at a place that is not a number",
     [] {
       MeshModel cube = TriangleCube();
       MeshModel odd = WithElement(cube, {0, 1, 8});
       std::vector<MeshNode> nodes(odd.nodes, odd.nodes + odd.nodeCount);
       nodes.push_back({NAN, 0, INFINITY});
       std::vector<std::vector<int32_t>> elements;
       for (int32_t e = 0; e < odd.elementCount; ++e) {
         elements.emplace_back(odd.elements[e].indices, odd.elements[e].indices + odd.elements[e].cornerCount);
       }
       FreeMesh(odd);
       return MakeMesh(nodes, elements);
     },
     false},
};

// The same elements in another order: shuffled[i] is model.elements[order[i]].
MeshModel Shuffled(const MeshModel& model, std::vector<int32_t>& order, unsigned seed) {
  order.resize(size_t(model.elementCount));
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 random(seed);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<MeshNode> nodes(model.nodes, model.nodes + model.nodeCount);
  std::vector<std::vector<int32_t>> elements;
  for (const int32_t e : order) {
    const MeshElement& element = model.elements[e];
    elements.emplace_back(element.indices, element.indices + element.cornerCount);
  }
  return MakeMesh(nodes, elements);
}

using Place = std::array<double, 3>;

// Comparable whatever the coordinates: a NaN stands as the largest number.
double Comparable(double value) { return std::isnan(value) ? HUGE_VAL : value + 0.0; }

Place PlaceOf(const MeshNode& node) { return {Comparable(node.x), Comparable(node.y), Comparable(node.z)}; }

// Sums taken in another order agree to within rounding (or are both no number).
bool SameSum(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b));
}

// An edge by the places of its ends, whichever side of it was reported:
// which side comes first on an edge depends on the order of the elements.
std::vector<std::array<Place, 2>> Edges(const MeshModel& model, const std::vector<MeshSide>& sides) {
  std::vector<std::array<Place, 2>> edges;
  for (const MeshSide side : sides) {
    const MeshElement& element = model.elements[side.element];
    Place a = PlaceOf(model.nodes[element.indices[side.corner]]);
    Place b = PlaceOf(model.nodes[element.indices[(side.corner + 1) % element.cornerCount]]);
    if (b < a) std::swap(a, b);
    edges.push_back({a, b});
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

// Elements by the places of their corners: which of a set of duplicates
// stays depends on the order of the elements.
std::vector<std::vector<Place>> Corners(const MeshModel& model, const std::vector<int32_t>& elements) {
  std::vector<std::vector<Place>> corners;
  for (const int32_t e : elements) {
    std::vector<Place> places;
    for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
      places.push_back(PlaceOf(model.nodes[model.elements[e].indices[k]]));
    }
    std::sort(places.begin(), places.end());
    corners.push_back(places);
  }
  std::sort(corners.begin(), corners.end());
  return corners;
}

std::vector<int32_t> InCallersOrder(const std::vector<int32_t>& elements, const std::vector<int32_t>& order) {
  std::vector<int32_t> mapped;
  for (const int32_t e : elements) mapped.push_back(order[size_t(e)]);
  std::sort(mapped.begin(), mapped.end());
  return mapped;
}

TEST(MeshCheckOrder, ShuffledElementsGiveTheSameFindings) {
  for (const Case& c : kCases) {
    MeshModel model = c.make();
    MeshCheckResult r;
    ASSERT_EQ(CheckMesh(model, r), 0) << c.name;
    std::vector<int32_t> flips;
    ASSERT_EQ(ElementsToOrient(model, flips), 0) << c.name;
    for (const unsigned seed : {1u, 2u, 3u}) {
      std::vector<int32_t> order;
      MeshModel shuffled = Shuffled(model, order, seed);
      const std::string name = c.name + ", shuffled with seed " + std::to_string(seed);
      MeshCheckResult s;
      ASSERT_EQ(CheckMesh(shuffled, s), 0) << name;
      EXPECT_EQ(s.triangles, r.triangles) << name;
      EXPECT_EQ(s.quadrilaterals, r.quadrilaterals) << name;
      EXPECT_EQ(s.positions, r.positions) << name;
      EXPECT_EQ(s.edges, r.edges) << name;
      EXPECT_EQ(s.shells, r.shells) << name;
      EXPECT_EQ(s.closed, r.closed) << name;
      EXPECT_TRUE(SameSum(s.area, r.area)) << name << ": " << s.area << " and " << r.area;
      if (r.closed) {
        EXPECT_TRUE(SameSum(s.volume, r.volume)) << name << ": " << s.volume << " and " << r.volume;
      }
      EXPECT_EQ(Edges(shuffled, s.openSides), Edges(model, r.openSides)) << name;
      EXPECT_EQ(Edges(shuffled, s.nonManifoldSides), Edges(model, r.nonManifoldSides)) << name;
      EXPECT_EQ(Edges(shuffled, s.inconsistentSides), Edges(model, r.inconsistentSides)) << name;
      EXPECT_EQ(InCallersOrder(s.degenerate, order), r.degenerate) << name;
      EXPECT_EQ(Corners(shuffled, s.duplicates), Corners(model, r.duplicates)) << name;
      EXPECT_TRUE(std::is_sorted(s.degenerate.begin(), s.degenerate.end())) << name;
      EXPECT_TRUE(std::is_sorted(s.duplicates.begin(), s.duplicates.end())) << name;
      if (c.orientable) {
        std::vector<int32_t> shuffledFlips;
        ASSERT_EQ(ElementsToOrient(shuffled, shuffledFlips), 0) << name;
        EXPECT_TRUE(std::is_sorted(shuffledFlips.begin(), shuffledFlips.end())) << name;
        EXPECT_EQ(InCallersOrder(shuffledFlips, order), flips) << name;
      }
      FreeMesh(shuffled);
    }
    FreeMesh(model);
  }
}

// Where an edge has several sides, the one reported is the first in the
// caller's order, however the check orders the elements inside: here the
// copies of a facet come last, first, and between.
TEST(MeshCheckOrder, TheFirstSideOnAnEdgeIsTheCallersFirst) {
  MeshModel model = WithDuplicate(TriangleCube(), 5);
  for (const unsigned seed : {4u, 5u, 6u, 7u}) {
    std::vector<int32_t> order;
    MeshModel shuffled = Shuffled(model, order, seed);
    MeshCheckResult s;
    ASSERT_EQ(CheckMesh(shuffled, s), 0);
    ASSERT_EQ(s.nonManifoldSides.size(), 3u);
    for (const MeshSide side : s.nonManifoldSides) {
      // Every side on the same edge belongs to an element at or after it.
      const auto edge = Edges(shuffled, {side});
      for (int32_t e = 0; e < side.element; ++e) {
        for (int32_t k = 0; k < shuffled.elements[e].cornerCount; ++k) {
          EXPECT_NE(Edges(shuffled, {{e, k}}), edge) << "seed " << seed << ": element " << e;
        }
      }
    }
    // The copy that comes later is the duplicate.
    ASSERT_EQ(s.duplicates.size(), 1u);
    int32_t first = -1;
    for (int32_t e = 0; e < shuffled.elementCount && first < 0; ++e) {
      if (Corners(shuffled, {e}) == Corners(shuffled, s.duplicates)) first = e;
    }
    EXPECT_LT(first, s.duplicates[0]);
    FreeMesh(shuffled);
  }
  FreeMesh(model);
}

}  // namespace

// Each element as the places of its corners in their order, all sorted: the
// same shape whatever the nodes and the order of the elements.
std::vector<std::vector<Place>> Shape(const MeshModel& model) {
  std::vector<std::vector<Place>> shape;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    std::vector<Place> places;
    for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
      places.push_back(PlaceOf(model.nodes[model.elements[e].indices[k]]));
    }
    shape.push_back(places);
  }
  std::sort(shape.begin(), shape.end());
  return shape;
}

// Compacting shares the nodes at equal places and keeps the shape and every
// finding of the check; meshes stored as separate facets (and with nodes no
// element uses) among them.
TEST(MeshCheckOrder, CompactingKeepsTheShapeAndWhatTheCheckFinds) {
  for (const Case& c : kCases) {
    for (const bool soup : {false, true}) {
      MeshModel model = soup ? Soup(c.make()) : c.make();
      std::vector<int32_t> order;
      MeshModel compact = Shuffled(model, order, 9);
      const std::string name = c.name + (soup ? ", as separate facets" : "");
      MeshCheckResult r, s;
      ASSERT_EQ(CheckMesh(model, r), 0) << name;
      ASSERT_EQ(ketmo::CompactMesh(compact), 0) << name;
      ASSERT_EQ(CheckMesh(compact, s), 0) << name;
      // Every node used; only corners that are no number keep nodes of their own.
      EXPECT_EQ(compact.nodeCount, s.positions) << name;
      EXPECT_EQ(Shape(compact), Shape(model)) << name;
      EXPECT_EQ(s.positions, r.positions) << name;
      EXPECT_EQ(s.edges, r.edges) << name;
      EXPECT_EQ(s.shells, r.shells) << name;
      EXPECT_EQ(s.closed, r.closed) << name;
      EXPECT_TRUE(SameSum(s.area, r.area)) << name;
      if (r.closed) {
        EXPECT_TRUE(SameSum(s.volume, r.volume)) << name;
      }
      EXPECT_EQ(Edges(compact, s.openSides), Edges(model, r.openSides)) << name;
      EXPECT_EQ(Edges(compact, s.nonManifoldSides), Edges(model, r.nonManifoldSides)) << name;
      EXPECT_EQ(Edges(compact, s.inconsistentSides), Edges(model, r.inconsistentSides)) << name;
      EXPECT_EQ(Corners(compact, s.degenerate), Corners(model, r.degenerate)) << name;
      EXPECT_EQ(Corners(compact, s.duplicates), Corners(model, r.duplicates)) << name;
      FreeMesh(compact);
      FreeMesh(model);
    }
  }
}
