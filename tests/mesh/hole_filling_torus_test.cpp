// Closing long, narrow holes that bend around a torus, like the holes the
// repair bench punches: no plane shows such a rim as a simple polygon, so the
// patch must follow the surface and still cross nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/hole_filling.h"
#include "mesh/mesh_check.h"
#include "support/check_meshes.h"
#include "support/mesh_fixtures.h"

namespace {

// The torus of radii 3 and 1 as `rings` steps around its big circle and
// `segments` around its small one, quadrilaterals (or each as two
// triangles) with shared nodes, facing outward. The cells in rings
// [ring, ring + ringCount) and segments [segment, segment + segmentCount)
// (both counted round) are left out.
struct Cells {
  int ring = 0, ringCount = 0, segment = 0, segmentCount = 0;
};

constexpr int kRings = 960, kSegments = 64;

MeshModel Torus(bool triangles, const Cells& hole) {
  std::vector<MeshNode> nodes;
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      const double u = 2 * M_PI * r / kRings, v = 2 * M_PI * s / kSegments;
      nodes.push_back({(3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u), std::sin(v)});
    }
  }
  auto inHole = [&](int r, int s) {
    return (r - hole.ring + kRings) % kRings < hole.ringCount &&
           (s - hole.segment + kSegments) % kSegments < hole.segmentCount;
  };
  std::vector<std::vector<int32_t>> elements;
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      if (inHole(r, s)) continue;
      auto node = [](int r, int s) { return int32_t((r % kRings) * kSegments + s % kSegments); };
      const int32_t a = node(r, s), b = node(r + 1, s), c = node(r + 1, s + 1), d = node(r, s + 1);
      if (triangles) {
        elements.push_back({a, b, c});
        elements.push_back({a, c, d});
      } else {
        elements.push_back({a, b, c, d});
      }
    }
  }
  return MakeMesh(nodes, elements);
}

struct Case {
  std::string name;
  Cells hole;
  bool triangles = false;
  bool soup = false;  // nodes of every facet's own, as STL stores them
};

// Holes along the big circle straddle the outer equator, where the surface
// stands upright. Those that go more than half way round it, and those that
// go round the small circle, show no plane a simple polygon.
const Case kCases[] = {
    {"1 x 10 along the big circle", {0, 10, 63, 1}},
    {"2 x 60 along the big circle", {100, 60, 63, 2}},
    {"1 x 300 along the big circle", {200, 300, 0, 1}},
    {"1 x 600 along the big circle", {200, 600, 0, 1}},
    {"2 x 900 along the big circle", {30, 900, 63, 2}},
    {"2 x 56 along the small circle", {500, 2, 4, 56}},
    {"2 x 60 along the big circle, triangles", {100, 60, 63, 2}, true},
    {"2 x 900 along the big circle, as separate facets", {30, 900, 63, 2}, true, true},
    {"2 x 56 along the small circle, as separate facets", {500, 2, 4, 56}, true, true},
};

TEST(HoleFillingOnATorus, LongNarrowHolesCloseWithoutCrossings) {
  MeshModel whole = Torus(false, {});
  MeshCheckResult shape;
  ASSERT_EQ(CheckMesh(whole, shape), 0);
  FreeMesh(whole);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MeshModel model = Torus(c.triangles, c.hole);
    if (c.soup) model = Soup(model);
    HoleFillResult result;
    ASSERT_EQ(FillHoles(model, {}, result), 0);
    EXPECT_EQ(result.holes, 1);
    EXPECT_EQ(result.filled, 1);

    MeshModel filled = WithTriangles(model, result.triangles);
    MeshCheckResult after;
    ASSERT_EQ(CheckMesh(filled, after), 0);
    EXPECT_EQ(after.openEdges, 0);
    EXPECT_EQ(after.nonManifoldEdges, 0);
    EXPECT_EQ(after.inconsistentEdges, 0);
    EXPECT_EQ(after.crossingElements, 0);
    EXPECT_EQ(after.degenerateElements, 0);
    EXPECT_EQ(after.duplicateElements, 0);
    // The patch spans the hole about as the lost cells did.
    EXPECT_NEAR(after.volume, shape.volume, 2e-4 * shape.volume);
    std::vector<int32_t> flips;
    ASSERT_EQ(ElementsToOrient(filled, flips), 0);
    EXPECT_TRUE(flips.empty());
    FreeMesh(filled);
    FreeMesh(model);
  }
}

}  // namespace
