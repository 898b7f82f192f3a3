// The mesh check on meshes whose answers are known, and the orientation that
// mends what it finds.
#include "mesh/mesh_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "support/check_meshes.h"
#include "support/mesh_fixtures.h"

namespace {

struct Expected {
  int64_t positions, edges, open, nonManifold, inconsistent, degenerate, duplicates, shells;
  double area;
  double volume;  // NAN: not closed
};

struct Case {
  std::string name;
  MeshModel (*make)();
  Expected expected;
};

const Case kCases[] = {
    {"cube of triangles", [] { return TriangleCube(); }, {8, 18, 0, 0, 0, 0, 0, 1, 6, 1}},
    {"cube of quadrilaterals", [] { return QuadrilateralCube(); }, {8, 12, 0, 0, 0, 0, 0, 1, 6, 1}},
    {"cube of triangles as STL stores it", [] { return Soup(TriangleCube()); }, {8, 18, 0, 0, 0, 0, 0, 1, 6, 1}},
    {"cube turned inside out", [] { return FlippedElements(QuadrilateralCube(), {0, 1, 2, 3, 4, 5}); },
     {8, 12, 0, 0, 0, 0, 0, 1, 6, -1}},
    {"cube without a facet", [] { return WithoutElement(TriangleCube(), 5); }, {8, 18, 3, 0, 0, 0, 0, 1, 5.5, NAN}},
    {"cube with a flipped facet", [] { return FlippedElements(TriangleCube(), {5}); }, {8, 18, 0, 0, 3, 0, 0, 1, 6, NAN}},
    {"cube with a duplicated facet", [] { return WithDuplicate(TriangleCube(), 5); }, {8, 18, 0, 3, 0, 0, 1, 1, 6.5, NAN}},
    {"cube and a facet of no area", [] { return WithZeroAreaFacet(TriangleCube()); },
     {11, 21, 3, 0, 0, 1, 0, 2, 6, NAN}},
    {"cube and a facet with two corners at one place", [] { return WithCollapsedFacet(QuadrilateralCube()); },
     {10, 13, 0, 0, 0, 1, 0, 2, 6, 1}},
    {"two cubes sharing an edge", [] { return CubesSharingAnEdge(); }, {14, 23, 0, 1, 0, 0, 0, 1, 12, NAN}},
    {"Moebius band", [] { return MoebiusBand(); }, {12, 18, 12, 0, 1, 0, 0, 1, NAN, NAN}},
    {"open sheet", [] { return Sheet(2, 2); }, {9, 12, 8, 0, 0, 0, 0, 1, 4, NAN}},
};

MeshCheckResult Check(const MeshModel& model) {
  MeshCheckResult result;
  EXPECT_EQ(CheckMesh(model, result), 0);
  return result;
}

TEST(MeshCheck, CountsWhatIsKnownOfEachMesh) {
  for (const Case& c : kCases) {
    MeshModel model = c.make();
    const MeshCheckResult r = Check(model);
    const Expected& x = c.expected;
    EXPECT_EQ(r.nodes, model.nodeCount) << c.name;
    EXPECT_EQ(r.elements, model.elementCount) << c.name;
    EXPECT_EQ(r.triangles + r.quadrilaterals, model.elementCount) << c.name;
    EXPECT_EQ(r.positions, x.positions) << c.name;
    EXPECT_EQ(r.edges, x.edges) << c.name;
    EXPECT_EQ(r.openEdges, x.open) << c.name;
    EXPECT_EQ(r.nonManifoldEdges, x.nonManifold) << c.name;
    EXPECT_EQ(r.inconsistentEdges, x.inconsistent) << c.name;
    EXPECT_EQ(r.degenerateElements, x.degenerate) << c.name;
    EXPECT_EQ(r.duplicateElements, x.duplicates) << c.name;
    EXPECT_EQ(r.shells, x.shells) << c.name;
    if (!std::isnan(x.area)) {
      EXPECT_NEAR(r.area, x.area, 1e-12) << c.name;
    }
    EXPECT_EQ(r.closed, !std::isnan(x.volume)) << c.name;
    if (r.closed) {
      EXPECT_NEAR(r.volume, x.volume, 1e-12) << c.name;
    }
    EXPECT_EQ(r.Sound(), r.closed && x.degenerate == 0 && x.duplicates == 0) << c.name;
    // One side per defective edge, in element order, and the defective elements.
    EXPECT_EQ(int64_t(r.openSides.size()), r.openEdges) << c.name;
    EXPECT_TRUE(std::is_sorted(r.openSides.begin(), r.openSides.end(), [](MeshSide a, MeshSide b) {
      return a.element < b.element || (a.element == b.element && a.corner < b.corner);
    })) << c.name;
    FreeMesh(model);
  }
}

TEST(MeshCheck, DefectsAreFoundWhereTheyAre) {
  MeshModel open = WithoutElement(TriangleCube(), 5);
  MeshCheckResult r = Check(open);
  // The removed facet's partner across the diagonal, and the two facets beside it.
  for (const MeshSide side : r.openSides) {
    const MeshElement& element = open.elements[side.element];
    const MeshNode& a = open.nodes[element.indices[side.corner]];
    const MeshNode& b = open.nodes[element.indices[(side.corner + 1) % element.cornerCount]];
    // Facets 4 and 5 made the face x = 1: every open side lies in it.
    EXPECT_EQ(a.x, 1.0);
    EXPECT_EQ(b.x, 1.0);
  }
  FreeMesh(open);

  MeshModel twice = WithDuplicate(TriangleCube(), 5);
  r = Check(twice);
  EXPECT_EQ(r.duplicates, std::vector<int32_t>{12});  // the copy, not the first
  EXPECT_EQ(DegenerateAndDuplicateElements(r), std::vector<int32_t>{12});
  FreeMesh(twice);

  MeshModel flat = WithZeroAreaFacet(TriangleCube());
  r = Check(flat);
  EXPECT_EQ(r.degenerate, std::vector<int32_t>{12});
  FreeMesh(flat);
}

TEST(MeshCheck, ASphereStoredAsSeparateFacetsIsOneClosedShellWhereverItLies) {
  for (const MeshNode centre : {MeshNode{0, 0, 0}, MeshNode{500000, 4200000, 35}}) {
    MeshModel sphere = Soup(Sphere(1.0, 32, 16, centre));
    const MeshCheckResult r = Check(sphere);
    EXPECT_EQ(r.positions, 2 + 15 * 32);
    EXPECT_EQ(r.edges, r.positions + r.elements - 2);  // Euler: a sphere's surface
    EXPECT_TRUE(r.Sound());
    EXPECT_EQ(r.shells, 1);
    // Close to the round sphere's, and below it (the facets cut inside).
    EXPECT_LT(r.volume, 4.0 / 3.0 * M_PI);
    EXPECT_GT(r.volume, 0.97 * 4.0 / 3.0 * M_PI);
    EXPECT_NEAR(r.area, 4 * M_PI, 0.04 * 4 * M_PI);
    FreeMesh(sphere);
  }
}

// A sphere whose every other element uses copies of the nodes: a mesh with
// shared nodes that still has several nodes at one place.
MeshModel WithCopiedNodes(const MeshModel& model) {
  std::vector<MeshNode> nodes(model.nodes, model.nodes + model.nodeCount);
  nodes.insert(nodes.end(), model.nodes, model.nodes + model.nodeCount);
  std::vector<std::vector<int32_t>> elements;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    elements.emplace_back(element.indices, element.indices + element.cornerCount);
    if (e % 2) {
      for (int32_t& node : elements.back()) node += model.nodeCount;
    }
  }
  return MakeMesh(nodes, elements);
}

TEST(MeshCheck, ALargeMeshIsWeldedAndJoinedOnEveryCoreAlike) {
  // Enough corners, or nodes, for the weld to cut them into parts, one per
  // core: as separate facets, and with shared nodes of which some are copies.
  const struct {
    const char* name;
    MeshModel (*make)();
    int32_t rings;
  } storages[] = {
      {"separate facets", [] { return Soup(Sphere(1.0, 200, 100, {3, 2, 1})); }, 100},
      {"shared nodes, half of them copies",
       [] {
         MeshModel sphere = Sphere(1.0, 200, 260, {3, 2, 1});
         MeshModel copied = WithCopiedNodes(sphere);
         FreeMesh(sphere);
         return copied;
       },
       260},
  };
  for (const auto& storage : storages) {
    MeshModel sphere = storage.make();
    ASSERT_GT(std::min(sphere.elementCount * 3, sphere.nodeCount), 100000) << storage.name;
    for (int32_t e = 0; e < sphere.elementCount; e += 101) FlipCorners(sphere.elements[e]);
    const MeshCheckResult r = Check(sphere);
    EXPECT_EQ(r.positions, 2 + (storage.rings - 1) * 200) << storage.name;
    EXPECT_EQ(r.edges, r.positions + r.elements - 2) << storage.name;
    EXPECT_EQ(r.shells, 1) << storage.name;
    EXPECT_EQ(r.openEdges, 0) << storage.name;
    EXPECT_GT(r.inconsistentEdges, 0) << storage.name;
    std::vector<int32_t> flips;
    ASSERT_EQ(ElementsToOrient(sphere, flips), 0) << storage.name;
    for (int32_t e : flips) FlipCorners(sphere.elements[e]);
    const MeshCheckResult oriented = Check(sphere);
    EXPECT_TRUE(oriented.Sound()) << storage.name;
    EXPECT_GT(oriented.volume, 0) << storage.name;
    FreeMesh(sphere);
  }
}

TEST(MeshCheck, NodesNoElementUsesAreNoPositionsAndAMeshWithoutElementsIsNotSound) {
  MeshModel model = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}, {-0.0, 0, 0}}, {{4, 1, 2}});
  const MeshCheckResult r = Check(model);
  EXPECT_EQ(r.positions, 3);  // -0 is 0; the node at 9 9 9 is no corner
  EXPECT_EQ(r.openEdges, 3);
  FreeMesh(model);
  const MeshCheckResult empty = Check(MeshModel{});
  EXPECT_EQ(empty.elements, 0);
  EXPECT_FALSE(empty.Sound());
}

TEST(MeshOrientation, LeavesEveryShellConsistentClosedOnesFacingOutward) {
  for (const Case& c : kCases) {
    MeshModel model = c.make();
    const MeshCheckResult before = Check(model);
    std::vector<int32_t> flips;
    ASSERT_EQ(ElementsToOrient(model, flips), 0) << c.name;
    EXPECT_TRUE(std::is_sorted(flips.begin(), flips.end())) << c.name;
    for (int32_t e : flips) FlipCorners(model.elements[e]);
    const MeshCheckResult after = Check(model);
    if (c.name == "Moebius band") {
      EXPECT_GE(after.inconsistentEdges, 1);  // no orientation suits it
    } else {
      EXPECT_EQ(after.inconsistentEdges, 0) << c.name;
    }
    EXPECT_EQ(after.openEdges, before.openEdges) << c.name;
    EXPECT_EQ(after.nonManifoldEdges, before.nonManifoldEdges) << c.name;
    if (after.closed) {
      EXPECT_GT(after.volume, 0) << c.name;
    }
    if (c.name.rfind("cube", 0) == 0 && after.closed) {
      EXPECT_NEAR(after.volume, 1, 1e-12) << c.name;
    }
    // Done once more, there is nothing left to do.
    std::vector<int32_t> again;
    ASSERT_EQ(ElementsToOrient(model, again), 0);
    if (c.name != "Moebius band") {
      EXPECT_TRUE(again.empty()) << c.name;
    }
    FreeMesh(model);
  }
}

// The model scaled by `scale` about the coordinate origin, then moved by `shift`.
MeshModel Placed(MeshModel model, double scale, MeshNode shift) {
  for (int32_t n = 0; n < model.nodeCount; ++n) {
    MeshNode& p = model.nodes[n];
    p = {p.x * scale + shift.x, p.y * scale + shift.y, p.z * scale + shift.z};
  }
  return model;
}

// Two meshes as one, the second's nodes and elements after the first's. Both are freed.
MeshModel Joined(MeshModel first, MeshModel second) {
  std::vector<MeshNode> nodes(first.nodes, first.nodes + first.nodeCount);
  nodes.insert(nodes.end(), second.nodes, second.nodes + second.nodeCount);
  std::vector<std::vector<int32_t>> elements;
  for (const MeshModel* part : {&first, &second}) {
    const int32_t base = part == &first ? 0 : first.nodeCount;
    for (int32_t e = 0; e < part->elementCount; ++e) {
      const MeshElement& element = part->elements[e];
      std::vector<int32_t> corners(element.indices, element.indices + element.cornerCount);
      for (int32_t& c : corners) c += base;
      elements.push_back(corners);
    }
  }
  FreeMesh(first);
  FreeMesh(second);
  return MakeMesh(nodes, elements);
}

// A unit cube and a cube of side 0.1 ten million units away. Summed about one
// point for both, the far cube's large volumes cancel only to within their
// rounding (thousands); each shell about a corner of its own gives 1.001,
// whichever comes first, and decides its own outward side.
TEST(MeshCheck, ShellsFarApartEachKeepTheirOwnVolumeAndOutwardSide) {
  const MeshNode far{1e7, -2e7, 3e7};
  const struct {
    const char* name;
    MeshModel (*make)(MeshNode far);
    int32_t turned;  // the orientation must flip the first so many elements
  } cases[] = {
      {"near cube first", [](MeshNode f) { return Joined(TriangleCube(), Placed(TriangleCube(), 0.1, f)); }, 0},
      {"far cube first", [](MeshNode f) { return Joined(Placed(TriangleCube(), 0.1, f), TriangleCube()); }, 0},
      {"near cube inside out, first",
       [](MeshNode f) {
         return Joined(FlippedElements(TriangleCube(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
                       Placed(TriangleCube(), 0.1, f));
       },
       12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshModel model = c.make(far);
    std::vector<int32_t> flips, expected;
    ASSERT_EQ(ElementsToOrient(model, flips), 0);
    for (int32_t e = 0; e < c.turned; ++e) expected.push_back(e);
    EXPECT_EQ(flips, expected);
    for (int32_t e : flips) FlipCorners(model.elements[e]);
    const MeshCheckResult result = Check(model);
    EXPECT_EQ(result.shells, 2);
    ASSERT_TRUE(result.closed);
    EXPECT_NEAR(result.volume, 1.001, 1e-9);
    FreeMesh(model);
  }
}

// Corners exactly on one line (each twice, four times the first) make an
// element of no area, whatever comes before it in the file: measured from a
// far corner of another element, rounding would give it a small area.
TEST(MeshCheck, AnElementWithCornersOnOneLineIsDegenerateWhereverItStands) {
  const std::vector<MeshNode> line = {{0.1, 0.2, 0.4}, {0.3, 0.6, 1.2}, {0.7, 1.4, 2.8}};
  const std::vector<MeshNode> farTriangle = {{1e7 / 3, 1e7 / 7, 1e7 / 9}, {1e7 / 3 + 1, 1e7 / 7, 1e7 / 9},
                                             {1e7 / 3, 1e7 / 7 + 1, 1e7 / 9}};
  std::vector<MeshNode> nodes = farTriangle;
  nodes.insert(nodes.end(), line.begin(), line.end());
  const struct {
    const char* name;
    std::vector<std::vector<int32_t>> elements;
    int32_t degenerate;
  } cases[] = {
      {"the line first", {{3, 4, 5}, {0, 1, 2}}, 0},
      {"the far triangle first", {{0, 1, 2}, {3, 4, 5}}, 1},
      {"a quadrilateral over the line, after the far triangle", {{0, 1, 2}, {3, 4, 5, 4}}, 1},
      {"a quadrilateral with one triangle of area", {{0, 1, 2}, {3, 4, 5, 0}}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshModel model = MakeMesh(nodes, c.elements);
    const MeshCheckResult result = Check(model);
    EXPECT_EQ(result.degenerate, c.degenerate < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.degenerate});
    FreeMesh(model);
  }
}

// The clean-up as the program does it: the degenerate and duplicate elements
// go, the others keep their order.
void CleanUp(MeshModel& model) {
  const std::vector<int32_t> removed = DegenerateAndDuplicateElements(Check(model));
  size_t next = 0;
  int32_t to = 0;
  for (int32_t from = 0; from < model.elementCount; ++from) {
    if (next < removed.size() && removed[next] == from) {
      ++next;
    } else {
      model.elements[to++] = model.elements[from];
    }
  }
  model.elementCount = to;
}

void Orient(MeshModel& model) {
  std::vector<int32_t> flips;
  EXPECT_EQ(ElementsToOrient(model, flips), 0);
  for (int32_t e : flips) FlipCorners(model.elements[e]);
}

// Whether an element of the unit cube faces away from its middle.
bool FacesOut(const MeshModel& cube, const MeshElement& element) {
  const MeshNode& a = cube.nodes[element.indices[0]];
  const Vector3 normal = FacetNormal(a, cube.nodes[element.indices[1]], cube.nodes[element.indices[2]]);
  return normal.x * (a.x - 0.5) + normal.y * (a.y - 0.5) + normal.z * (a.z - 0.5) > 0;
}

// Cubes facing outward but for one element, turned, with copies on top of it
// or a degenerate element along its edges: what the clean-up removes.
const std::pair<std::string, MeshModel (*)()> kTurnedUnderWhatTheCleanUpRemoves[] = {
    {"a facet and its copy both turned", [] { return FlippedElements(WithDuplicate(TriangleCube(), 5), {5, 12}); }},
    {"a turned facet whose copy faces outward", [] { return FlippedElements(WithDuplicate(TriangleCube(), 5), {5}); }},
    {"a turned facet with two copies, one turned",
     [] { return FlippedElements(WithDuplicate(WithDuplicate(TriangleCube(), 5), 5), {5, 13}); }},
    {"a quadrilateral and its copy from another corner, both turned",
     [] { return FlippedElements(WithElement(QuadrilateralCube(), {7, 5, 1, 3}), {2, 6}); }},
    // Facet 5 is 1 7 5; the quadrilateral's sides lie on its three edges.
    {"a turned facet under a quadrilateral with two corners at one place",
     [] { return FlippedElements(WithElement(TriangleCube(), {1, 7, 5, 1}), {5}); }},
};

TEST(MeshOrientation, OrientingThenCleaningUpIsCleaningUpThenOrienting) {
  for (const auto& [name, make] : kTurnedUnderWhatTheCleanUpRemoves) {
    MeshModel orientedFirst = make();
    Orient(orientedFirst);
    // Copies too, before the clean-up; degenerate elements face no way.
    const std::vector<int32_t> degenerate = Check(orientedFirst).degenerate;
    for (int32_t e = 0; e < orientedFirst.elementCount; ++e) {
      if (std::binary_search(degenerate.begin(), degenerate.end(), e)) continue;
      EXPECT_TRUE(FacesOut(orientedFirst, orientedFirst.elements[e])) << name << ", element " << e;
    }
    CleanUp(orientedFirst);
    const MeshCheckResult r = Check(orientedFirst);
    EXPECT_EQ(r.inconsistentEdges, 0) << name;
    EXPECT_TRUE(r.Sound()) << name;
    EXPECT_NEAR(r.volume, 1, 1e-12) << name;

    MeshModel cleanedFirst = make();
    CleanUp(cleanedFirst);
    Orient(cleanedFirst);
    ASSERT_EQ(orientedFirst.elementCount, cleanedFirst.elementCount) << name;
    EXPECT_EQ(std::memcmp(orientedFirst.elements, cleanedFirst.elements,
                          sizeof(MeshElement) * size_t(cleanedFirst.elementCount)),
              0)
        << name;
    FreeMesh(orientedFirst);
    FreeMesh(cleanedFirst);
  }
}

TEST(MeshOrientation, AnOpenSheetKeepsTheOrientationOfItsLargerPart) {
  MeshModel sheet = FlippedElements(Sheet(3, 3), {4});
  std::vector<int32_t> flips;
  ASSERT_EQ(ElementsToOrient(sheet, flips), 0);
  EXPECT_EQ(flips, std::vector<int32_t>{4});
  FreeMesh(sheet);
  // Most of it flipped: the rest goes with it.
  MeshModel most = FlippedElements(Sheet(3, 3), {0, 1, 2, 3, 5, 6, 7, 8});
  ASSERT_EQ(ElementsToOrient(most, flips), 0);
  EXPECT_EQ(flips, std::vector<int32_t>{4});
  FreeMesh(most);
}

TEST(MeshOrientation, FlippingTheSameElementsAgainRestoresTheMeshBitForBit) {
  MeshModel sphere = FlippedElements(Soup(Sphere(2.0, 24, 12, {1, 2, 3})), {0, 7, 30, 31, 100});
  MeshModel copy = Soup(Sphere(2.0, 24, 12, {1, 2, 3}));
  copy = FlippedElements(std::move(copy), {0, 7, 30, 31, 100});
  std::vector<int32_t> flips;
  ASSERT_EQ(ElementsToOrient(sphere, flips), 0);
  EXPECT_EQ(flips, (std::vector<int32_t>{0, 7, 30, 31, 100}));
  for (int32_t e : flips) FlipCorners(sphere.elements[e]);
  for (int32_t e : flips) FlipCorners(sphere.elements[e]);
  EXPECT_EQ(std::memcmp(sphere.elements, copy.elements, sizeof(MeshElement) * size_t(copy.elementCount)), 0);
  FreeMesh(sphere);
  FreeMesh(copy);
}

}  // namespace
