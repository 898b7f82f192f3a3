// The search for crossing elements on small meshes whose answers follow from
// their construction, each given both with shared nodes and with three or
// four nodes of its own per element as STL stores them.
#include "mesh/crossing_elements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "mesh/mesh_test_support.h"
#include "mesh/triangle_crossing.h"
#include "support/check_meshes.h"
#include "support/mesh_fixtures.h"

namespace {

using check_meshes_detail::Elements;
using check_meshes_detail::Nodes;

// A box of six quadrilaterals facing outward, in the unit cube's order of faces.
MeshModel Cuboid(MeshNode lo, MeshNode hi) {
  std::vector<MeshNode> corners;
  for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  return MakeMesh(corners, check_meshes_detail::kCubeFaces);
}

// Each quadrilateral as its two drawn triangles, in place.
MeshModel Triangulated(MeshModel model) {
  std::vector<std::vector<int32_t>> triangles;
  for (const auto& element : Elements(model)) {
    triangles.push_back({element[0], element[1], element[2]});
    if (element.size() == 4) triangles.push_back({element[0], element[2], element[3]});
  }
  MeshModel result = MakeMesh(Nodes(model), triangles);
  FreeMesh(model);
  return result;
}

// b's elements after a's; both are freed.
MeshModel Joined(MeshModel a, MeshModel b) {
  auto nodes = Nodes(a);
  auto elements = Elements(a);
  const int32_t offset = int32_t(nodes.size());
  for (const MeshNode& node : Nodes(b)) nodes.push_back(node);
  for (auto element : Elements(b)) {
    for (int32_t& corner : element) corner += offset;
    elements.push_back(element);
  }
  FreeMesh(a);
  FreeMesh(b);
  return MakeMesh(nodes, elements);
}

// A box reaching through the face x = 1 of the unit cube: the face and the
// box's four sides around x cross, its ends do not.
MeshModel CubePiercedByABox() { return Joined(QuadrilateralCube(), Cuboid({0.75, 0.3, 0.2}, {1.25, 0.6, 0.5})); }

// A strip of three quadrilaterals along x: flat from x = 0 to 2, up and back
// to x = 1, then straight down through the flat part.
MeshModel StripFoldedThroughItself() {
  return MakeMesh({{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {1, 0, 1}, {1, 1, 1}, {1, 0, -1}, {1, 1, -1}},
                  {{0, 2, 3, 1}, {2, 4, 5, 3}, {4, 6, 7, 5}});
}

// The same strip with its second quadrilateral folded flat back onto the first.
MeshModel StripFoldedFlat() {
  return MakeMesh({{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 2, 3, 1}, {2, 4, 5, 3}});
}

MeshModel CubesFaceToFace() { return Joined(QuadrilateralCube(), Cuboid({1, 0, 0}, {2, 1, 1})); }

// Triangles in the plane z = 0 with nodes of their own.
MeshModel OverlappingTriangles() {
  return MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}, {3, 1, 0}, {1, 3, 0}}, {{0, 1, 2}, {3, 4, 5}});
}

// A corner of the second triangle on the side of the first, not at its corners.
MeshModel CornerOnASide() {
  return MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}, {1, -1, 1}, {1, -1, -1}}, {{0, 1, 2}, {3, 4, 5}});
}

// A corner of a standing triangle touching the inside of a flat one.
MeshModel CornerInsideAnother() {
  return MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0.5, 0.5, 0}, {0.5, 0, 1}, {0, 0.5, 1}}, {{0, 1, 2}, {3, 4, 5}});
}

// A tetrahedron with its apex moved: every two faces share a side, so moving
// the apex through the base only turns it inside out; moving it into the
// base's plane lays all faces onto the base.
MeshModel Tetrahedron(MeshNode apex) {
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, apex}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
}

// The unit square as one quadrilateral and a triangle standing through its
// second drawn triangle (c0 c2 c3) only.
MeshModel TrianglePiercingAQuadsSecondHalf() {
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.2, 0.7, -1}, {0.2, 0.9, -1}, {0.2, 0.8, 1}},
                  {{0, 1, 2, 3}, {4, 5, 6}});
}

// A flat quadrilateral whose two drawn triangles overlap (c3 on c1's side of
// the diagonal): one element never crosses itself.
MeshModel QuadFoldedOntoItself() { return MakeMesh({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 0.2, 0}}, {{0, 1, 2, 3}}); }

// Overlapping triangles beside one with a coordinate that is not a number and
// one without area, both lying across them.
MeshModel WithUnusableElements() {
  const double nan = std::nan("");
  return MakeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, 0}, {3, 1, 0}, {1, 3, 0}, {0.5, 0.5, -1}, {0.5, 0.5, 1},
                   {nan, 0.5, 0}, {-1, 0.5, 0}, {3, 0.5, 0}, {1, 0.5, 0}},
                  {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}});
}

struct Case {
  std::string name;
  MeshModel (*make)();
  std::vector<int32_t> crossing;
};

const Case kCases[] = {
    {"cube pierced by a box", CubePiercedByABox, {2, 6, 7, 9, 11}},
    {"cube pierced by a box, triangles", [] { return Triangulated(CubePiercedByABox()); },
     {4, 5, 12, 13, 14, 15, 18, 19, 22, 23}},
    {"strip folded through itself", StripFoldedThroughItself, {0, 2}},
    {"strip folded flat onto itself", StripFoldedFlat, {0, 1}},
    {"cubes sharing an edge", CubesSharingAnEdge, {}},
    {"cubes sharing an edge, triangles", [] { return Triangulated(CubesSharingAnEdge()); }, {}},
    // The faces lying on each other are drawn as the same triangles: a
    // duplicate, which the check counts as such, not as a crossing; the faces
    // that meet the other cube's only along the common square's sides do not cross.
    {"cubes face to face", CubesFaceToFace, {}},
    {"cubes face to face, triangles", [] { return Triangulated(CubesFaceToFace()); }, {}},
    {"coplanar overlapping triangles", OverlappingTriangles, {0, 1}},
    {"corner on another's side", CornerOnASide, {0, 1}},
    {"corner inside another", CornerInsideAnother, {0, 1}},
    {"sphere", [] { return Sphere(1, 24, 12, {0.5, 0.25, 0}); }, {}},
    {"tetrahedron with its apex through the base", [] { return Tetrahedron({0.2, 0.2, -1}); }, {}},
    {"tetrahedron with its apex in the base", [] { return Tetrahedron({0.2, 0.2, 0}); }, {0, 1, 2, 3}},
    {"triangle through a quadrilateral's second half", TrianglePiercingAQuadsSecondHalf, {0, 1}},
    {"quadrilateral folded onto itself", QuadFoldedOntoItself, {}},
    {"unusable elements", WithUnusableElements, {0, 1}},
};

CrossingResult Find(const MeshModel& model, const CrossingOptions& options = {}) {
  CrossingResult result;
  EXPECT_EQ(FindCrossingElements(model, result, options), 0);
  return result;
}

TEST(CrossingElements, FindsWhatIsKnownOfEachMesh) {
  for (const Case& c : kCases) {
    ScopedModel shared{c.make()};
    ScopedModel soup{Soup(c.make())};
    for (const MeshModel* model : {&shared.model, &soup.model}) {
      const std::string name = c.name + (model == &soup.model ? " (nodes per element)" : "");
      const std::string before = ObjText(*model);
      const CrossingResult result = Find(*model);
      EXPECT_EQ(result.elements, c.crossing) << name;
      EXPECT_EQ(result.count, int64_t(c.crossing.size())) << name;
      EXPECT_TRUE(result.complete) << name;
      EXPECT_EQ(ObjText(*model), before) << name;
    }
  }
}

// Triangles turned about the origin in one plane: every two overlap.
MeshModel Pinwheel(int count) {
  std::vector<MeshNode> nodes;
  std::vector<std::vector<int32_t>> triangles;
  for (int k = 0; k < count; ++k) {
    const double turn = 2 * M_PI * k / count;
    const int32_t at = int32_t(nodes.size());
    for (const double offset : {0.0, 2.5, 4.0}) {
      nodes.push_back({std::cos(turn + offset), std::sin(turn + offset), 0});
    }
    triangles.push_back({at, at + 1, at + 2});
  }
  return MakeMesh(nodes, triangles);
}

TEST(CrossingElements, StopsIncompleteWhenTheBudgetIsSpent) {
  ScopedModel wheel{Pinwheel(40)};
  const CrossingResult whole = Find(wheel.model);
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(whole.count, 40);

  CrossingOptions options;
  options.pairBudget = 10;
  const CrossingResult part = Find(wheel.model, options);
  EXPECT_FALSE(part.complete);
  EXPECT_GT(part.count, 0);
  EXPECT_LE(part.count, 2 * options.pairBudget);
  EXPECT_EQ(part.count, int64_t(part.elements.size()));
  EXPECT_TRUE(std::is_sorted(part.elements.begin(), part.elements.end()));
}

TEST(CrossingElements, MeshesWithNothingUsableHaveNoCrossings) {
  const double nan = std::nan(""), inf = INFINITY;
  ScopedModel empty{MakeMesh({}, {})};
  ScopedModel notNumbers{
      MakeMesh({{nan, nan, nan}, {nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}}, {{0, 1, 2}, {1, 2, 3}, {0, 1, 2, 3}})};
  // Corners on one line, and two nodes at one place.
  ScopedModel flat{
      MakeMesh({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}}, {{0, 1, 2}, {2, 1, 0}, {0, 3, 1}, {0, 1, 2, 3}})};
  for (const MeshModel* model : {&empty.model, &notNumbers.model, &flat.model}) {
    const CrossingResult result = Find(*model);
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.elements.empty());
    EXPECT_TRUE(result.complete);
  }
}

// A stop asked for before the search reaches its pairs: incomplete, however
// little it found; a flag never raised changes nothing.
TEST(CrossingElements, StopsIncompleteWhenAskedTo) {
  ScopedModel wheel{Pinwheel(40)};
  std::atomic<bool> stop{false};
  CrossingOptions options;
  options.cancel = &stop;
  const CrossingResult whole = Find(wheel.model, options);
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(whole.count, 40);

  stop = true;
  EXPECT_FALSE(Find(wheel.model, options).complete);
}

// Node 0 in the middle joined to successive nodes of a loop round it, each
// `step` on from the last: a little over a turn each (a reader's fan of a
// long concave face), every triangle overlaps most others; a small step
// gives the slivers of a disc, which only touch.
MeshModel Fan(int count, double step) {
  std::vector<MeshNode> nodes{{0, 0, 0}};
  std::vector<std::vector<int32_t>> triangles;
  for (int k = 0; k <= count; ++k) nodes.push_back({std::cos(step * k), std::sin(step * k), 0});
  for (int k = 0; k < count; ++k) triangles.push_back({0, k + 1, k + 2});
  return MakeMesh(nodes, triangles);
}

ketmo::SpaceTriangle TriangleOf(const MeshModel& model, int32_t e) {
  ketmo::SpaceTriangle t;
  for (int c = 0; c < 3; ++c) {
    const MeshNode& node = model.nodes[model.elements[e].indices[c]];
    t.corner[c][0] = node.x;
    t.corner[c][1] = node.y;
    t.corner[c][2] = node.z;
  }
  return t;
}

// Every pair of a triangle mesh tested in turn.
std::vector<int32_t> CrossingPairByPair(const MeshModel& model) {
  std::vector<bool> crossing(size_t(model.elementCount), false);
  for (int32_t a = 0; a < model.elementCount; ++a) {
    for (int32_t b = a + 1; b < model.elementCount; ++b) {
      if (ketmo::TrianglesCross(TriangleOf(model, a), TriangleOf(model, b))) {
        crossing[size_t(a)] = crossing[size_t(b)] = true;
      }
    }
  }
  std::vector<int32_t> elements;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    if (crossing[size_t(e)]) elements.push_back(e);
  }
  return elements;
}

// The search's work grows with the elements, not with their candidate pairs:
// within its budget a fan round one node is searched whole, pair by pair's
// answer; beyond it the search stops, says so, and what it found crosses.
TEST(CrossingElements, AFanRoundOneNodeIsSearchedWithinAWorkBudgetOfItsElements) {
  ScopedModel fan{Fan(600, 2.4)};
  const std::vector<int32_t> pairByPair = CrossingPairByPair(fan.model);
  ASSERT_GT(pairByPair.size(), 500u);
  const CrossingResult whole = Find(fan.model);
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(whole.elements, pairByPair);

  CrossingOptions options;
  options.workFloor = 0;
  options.workPerElement = 40;  // a fifth of the pairs round the node
  const CrossingResult part = Find(fan.model, options);
  EXPECT_FALSE(part.complete);
  EXPECT_GT(part.count, 0);
  EXPECT_EQ(part.count, int64_t(part.elements.size()));
  EXPECT_TRUE(std::includes(pairByPair.begin(), pairByPair.end(), part.elements.begin(), part.elements.end()));
}

// With the budgets as the check and the window have them: 10,000 slivers
// round one node have 50 million candidate pairs, far more work than 1,000
// tests of two boxes per element, though far fewer than 200 million pairs;
// 20,000 overlapping triangles round one node likewise, and they still show
// crossing elements.
TEST(CrossingElements, FansRoundOneNodeStopAtTheDefaultWorkBudget) {
  ScopedModel disc{Fan(10000, 2 * M_PI / 10000)};
  const CrossingResult slivers = Find(disc.model);
  EXPECT_FALSE(slivers.complete);
  EXPECT_EQ(slivers.count, 0);

  ScopedModel fan{Fan(20000, 2.4)};
  const CrossingResult overlapping = Find(fan.model);
  EXPECT_FALSE(overlapping.complete);
  EXPECT_GT(overlapping.count, 1000);
  EXPECT_EQ(overlapping.count, int64_t(overlapping.elements.size()));
}

// The quick look dismisses only pairs that do not cross, and among them the
// slivers of a fan: on triangles sharing corners, their other corners on a
// coarse grid so that touching, coplanar and crossing pairs are frequent.
TEST(CrossingElements, TheQuickLookDismissesOnlyPairsThatDoNotCross) {
  std::mt19937 random(35);
  std::uniform_int_distribution<int> coordinate(-2, 2);
  auto point = [&](double* p) {
    for (int k = 0; k < 3; ++k) p[k] = coordinate(random);
  };
  int dismissed = 0, crossing = 0;
  for (int i = 0; i < 200000; ++i) {
    ketmo::SpaceTriangle p, q;
    for (auto* corner : {p.corner[0], p.corner[1], p.corner[2], q.corner[0], q.corner[1], q.corner[2]}) point(corner);
    // One, two or three corners of q at p's corners, in any of its places.
    const int shared = 1 + i % 3;
    for (int k = 0; k < shared; ++k) std::copy_n(p.corner[k], 3, q.corner[(k + i / 3) % 3]);
    if (ketmo::IsDegenerate(p) || ketmo::IsDegenerate(q)) continue;
    const bool cross = ketmo::TrianglesCross(p, q);
    crossing += cross;
    if (!ketmo::TrianglesMayCross(p, q)) {
      ++dismissed;
      ASSERT_FALSE(cross) << i;
    }
  }
  EXPECT_GT(dismissed, 1000);
  EXPECT_GT(crossing, 1000);

  // Slivers that are not neighbours: their boxes meet only at the node
  // (or, across the axes, barely beyond it).
  ScopedModel disc{Fan(64, 2 * M_PI / 64)};
  int pairs = 0, slivers = 0;
  for (int32_t a = 0; a < disc.model.elementCount; ++a) {
    for (int32_t b = a + 2; b < std::min(a + 16, disc.model.elementCount); ++b) {
      ++pairs;
      slivers += !ketmo::TrianglesMayCross(TriangleOf(disc.model, a), TriangleOf(disc.model, b));
    }
  }
  EXPECT_GT(slivers, pairs * 9 / 10);
}

}  // namespace
