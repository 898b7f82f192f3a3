// Closing holes on meshes whose holes are known: the patches must leave a
// closed, consistently oriented shell with the area and volume the whole
// shape has, and bad or unfillable rims must be counted and left alone.
#include "mesh/hole_filling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "mesh/mesh_check.h"
#include "support/check_meshes.h"
#include "support/mesh_fixtures.h"

namespace {

using Elements = std::vector<std::vector<int32_t>>;

MeshModel WithoutElementsWhere(MeshModel model, const std::function<bool(int32_t, const MeshElement&)>& drop) {
  std::vector<MeshNode> nodes(model.nodes, model.nodes + model.nodeCount);
  Elements kept;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    if (!drop(e, element)) kept.emplace_back(element.indices, element.indices + element.cornerCount);
  }
  FreeMesh(model);
  return MakeMesh(nodes, kept);
}

bool Uses(const MeshElement& element, const std::function<bool(int32_t)>& node) {
  return std::any_of(element.indices, element.indices + element.cornerCount, node);
}

// The cube [0, n]^3 with every face cut into unit squares of two triangles,
// facing outward, as separate facets (the topology welds them). `keep`
// decides on each triangle of the top face by its square and its half.
MeshModel GridBox(int n, const std::function<bool(int, int, int)>& keepTop = nullptr) {
  struct Face {
    MeshNode origin, u, v;  // u x v points outward
  };
  const double s = n;
  const Face faces[] = {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, s}, {1, 0, 0}, {0, 1, 0}},
                        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{s, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, s, 0}, {0, 0, 1}, {1, 0, 0}}};
  std::vector<MeshNode> nodes;
  Elements facets;
  for (int f = 0; f < 6; ++f) {
    const Face& face = faces[f];
    auto at = [&](int a, int b) {
      return MeshNode{face.origin.x + a * face.u.x + b * face.v.x, face.origin.y + a * face.u.y + b * face.v.y,
                      face.origin.z + a * face.u.z + b * face.v.z};
    };
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        const std::array<MeshNode, 3> halves[] = {{at(a, b), at(a + 1, b), at(a + 1, b + 1)},
                                                  {at(a, b), at(a + 1, b + 1), at(a, b + 1)}};
        for (int half = 0; half < 2; ++half) {
          if (f == 1 && keepTop && !keepTop(a, b, half)) continue;
          const int32_t first = int32_t(nodes.size());
          nodes.insert(nodes.end(), halves[half].begin(), halves[half].end());
          facets.push_back({first, first + 1, first + 2});
        }
      }
    }
  }
  return MakeMesh(nodes, facets);
}

// A prism of height 1 over a star of `points` spikes (not convex), its top
// fanned from the centre; without its bottom unless `bottom`, so that the
// hole is the star, lying in the plane z = 0.
MeshModel StarPrism(int points, bool bottom) {
  const int n = 2 * points;
  std::vector<MeshNode> nodes;
  for (int z = 0; z < 2; ++z) {
    for (int i = 0; i < n; ++i) {
      const double r = i % 2 ? 0.4 : 1.0, t = 2 * M_PI * i / n;
      nodes.push_back({r * std::cos(t), r * std::sin(t), double(z)});
    }
  }
  const int32_t top = int32_t(nodes.size()), low = top + 1;
  nodes.push_back({0, 0, 1});
  nodes.push_back({0, 0, 0});
  Elements elements;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = (i + 1) % n;
    elements.push_back({i, j, n + j, n + i});
    elements.push_back({top, n + i, n + j});
    if (bottom) elements.push_back({low, j, i});
  }
  return MakeMesh(nodes, elements);
}

// A prism of height 1 over a comb: a bar of unit squares with `teeth` teeth
// `length` squares long, every other square along it. Its top (and bottom,
// when `bottom`) are the squares as two triangles each; without its bottom
// the hole is the comb in the plane z = 0, far from convex and with many
// corners in line.
MeshModel CombPrism(int teeth, int length, bool bottom) {
  std::vector<std::pair<int, int>> squares;
  for (int x = 0; x < 2 * teeth - 1; ++x) squares.push_back({x, 0});
  for (int t = 0; t < teeth; ++t) {
    for (int y = 1; y < length; ++y) squares.push_back({2 * t, y});
  }
  std::vector<MeshNode> nodes;
  Elements elements;
  auto add = [&](std::initializer_list<MeshNode> corners) {
    std::vector<int32_t> element;
    for (const MeshNode& c : corners) {
      element.push_back(int32_t(nodes.size()));
      nodes.push_back(c);
    }
    elements.push_back(element);
  };
  // The squares' sides counter-clockwise from above; a side no other square
  // runs the other way is on the comb's border and gets a wall.
  std::vector<std::array<int, 4>> sides;
  for (const auto& [x, y] : squares) {
    const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    for (int k = 0; k < 4; ++k) {
      sides.push_back({corners[k][0], corners[k][1], corners[(k + 1) % 4][0], corners[(k + 1) % 4][1]});
    }
    const double x0 = x, y0 = y, x1 = x + 1, y1 = y + 1;
    add({{x0, y0, 1}, {x1, y0, 1}, {x1, y1, 1}});
    add({{x0, y0, 1}, {x1, y1, 1}, {x0, y1, 1}});
    if (bottom) {
      add({{x0, y0, 0}, {x1, y1, 0}, {x1, y0, 0}});
      add({{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}});
    }
  }
  for (const auto& s : sides) {
    if (std::find(sides.begin(), sides.end(), std::array<int, 4>{s[2], s[3], s[0], s[1]}) != sides.end()) continue;
    const double px = s[0], py = s[1], qx = s[2], qy = s[3];
    add({{px, py, 0}, {qx, qy, 0}, {qx, qy, 1}, {px, py, 1}});
  }
  return MakeMesh(nodes, elements);
}

// The sphere with the facets around 20 of its nodes taken out: 20 holes of six edges.
MeshModel PunchedSphere() {
  constexpr int kAround = 32;
  auto punched = [](int32_t node) {
    for (int j = 3; j <= 12; j += 3) {
      for (int t = 0; t < 5; ++t) {
        if (node == 1 + (j - 1) * kAround + (6 * t + j) % kAround) return true;
      }
    }
    return false;
  };
  return WithoutElementsWhere(Sphere(1, kAround, 16, {0, 0, 0}),
                              [&](int32_t, const MeshElement& e) { return Uses(e, punched); });
}

struct Expected {
  int64_t holes, filled, tooLarge, unfilled, triangles;
  bool closed;  // no open, non-manifold or inconsistent edge once the patches are added
};

struct Case {
  std::string name;
  std::function<MeshModel()> make;
  Expected expected;
  // The whole shape, whose area and volume the closed mesh must have, within `tolerance` of them.
  std::function<MeshModel()> whole = nullptr;
  double tolerance = 1e-12;
  int64_t maxHoleEdges = HoleFillOptions{}.maxHoleEdges;
};

MeshModel CubeWithoutAFace() { return WithoutElement(WithoutElement(TriangleCube(), 5), 4); }

MeshModel WithNode(MeshModel model, int32_t node, MeshNode value) {
  model.nodes[node] = value;
  return model;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const Case kCases[] = {
    {"cube without a face", CubeWithoutAFace, {1, 1, 0, 0, 2, true}, TriangleCube},
    {"cube without a face, as separate facets", [] { return Soup(CubeWithoutAFace()); }, {1, 1, 0, 0, 2, true},
     TriangleCube},
    {"cube of quadrilaterals without a face", [] { return WithoutElement(QuadrilateralCube(), 2); },
     {1, 1, 0, 0, 2, true}, QuadrilateralCube},
    {"cube without a triangle: a hole of three edges", [] { return WithoutElement(TriangleCube(), 5); },
     {1, 1, 0, 0, 1, true}, TriangleCube},
    {"box with a triangular, a square and a long thin hole",
     [] {
       return GridBox(8, [](int a, int b, int half) {
         return !(a == 1 && b == 1 && half == 0) && !(a == 4 && b == 1) && !(a >= 1 && a <= 6 && b == 4);
       });
     },
     {3, 3, 0, 0, 1 + 2 + 12, true}, [] { return GridBox(8); }, 1e-9},
    {"pinched hole: two squares sharing a corner",
     [] { return GridBox(8, [](int a, int b, int) { return !(a == 1 && b == 6) && !(a == 2 && b == 7); }); },
     {2, 2, 0, 0, 4, true}, [] { return GridBox(8); }, 1e-9},
    {"pinched hole: corners shared across the diagonal",
     [] { return GridBox(8, [](int a, int b, int) { return !(a == 2 && b == 6) && !(a == 1 && b == 7); }); },
     {2, 2, 0, 0, 4, true}, [] { return GridBox(8); }, 1e-9},
    // The square between them meets the rest of the mesh only at the two
    // shared corners: each hole's rim runs along two of its sides, and a
    // walk that went on along the other hole's rim at a shared corner would
    // close one loop round the square and one round everything, whose
    // patches would lie over it.
    {"two holes touching at two corners round the square between them",
     [] {
       return GridBox(8, [](int a, int b, int) {
         const bool first = (a == 3 && (b == 3 || b == 4)) || (a == 4 && b == 4);
         const bool second = (a == 5 && (b == 2 || b == 3)) || (a == 4 && b == 2);
         return !first && !second;
       });
     },
     {2, 2, 0, 0, 12, true}, [] { return GridBox(8); }, 1e-9},
    // The square between them meets the rest of the mesh only at the two
    // shared corners, and each hole's rim runs along two of its sides: a walk
    // that went on along the other hole's rim at a shared corner would close
    // one loop round the square and one round both holes and the square,
    // whose patches would lie over the square.
    {"two holes touching at two corners round the square between them",
     [] {
       return GridBox(8, [](int a, int b, int) {
         const bool first = (a == 3 && (b == 3 || b == 4)) || (a == 4 && b == 4);
         const bool second = (a == 5 && (b == 2 || b == 3)) || (a == 4 && b == 2);
         return !first && !second;
       });
     },
     {2, 2, 0, 0, 12, true}, [] { return GridBox(8); }, 1e-9},
    {"three holes touching at one corner between three triangles",
     [] {
       return GridBox(8, [](int a, int b, int half) {
         return !(half == 1 && ((a == 4 && b == 4) || (a == 3 && b == 3) || (a == 4 && b == 3)));
       });
     },
     {3, 3, 0, 0, 3, true}, [] { return GridBox(8); }, 1e-9},
    {"sphere with 20 holes", PunchedSphere, {20, 20, 0, 0, 80, true}, [] { return Sphere(1, 32, 16, {0, 0, 0}); },
     0.02},
    {"star of 20 spikes", [] { return StarPrism(20, false); }, {1, 1, 0, 0, 38, true},
     [] { return StarPrism(20, true); }, 1e-9},
    {"star of 400 spikes", [] { return StarPrism(400, false); }, {1, 1, 0, 0, 798, true},
     [] { return StarPrism(400, true); }, 1e-9},
    {"comb of 3 teeth", [] { return CombPrism(3, 4, false); }, {1, 1, 0, 0, 28, true},
     [] { return CombPrism(3, 4, true); }, 1e-9},
    {"comb of 20 teeth", [] { return CombPrism(20, 12, false); }, {1, 1, 0, 0, 518, true},
     [] { return CombPrism(20, 12, true); }, 1e-9},
    {"sphere without a cap of 240 edges",
     [] {
       return WithoutElementsWhere(Sphere(1, 240, 60, {0, 0, 0}), [](int32_t, const MeshElement& e) {
         return Uses(e, [](int32_t node) { return node <= 10 * 240; });
       });
     },
     {1, 1, 0, 0, 238, true}},
    {"hole with more edges than allowed", CubeWithoutAFace, {1, 0, 1, 0, 0, false}, nullptr, 0, 3},
    {"Moebius band: its rim runs head to head", MoebiusBand, {2, 0, 0, 2, 0, false}},
    {"rim along a non-manifold edge", [] { return WithoutElement(CubesSharingAnEdge(), 2); },
     {1, 0, 0, 1, 0, false}},
    {"elements with corners at one place", [] {
       return MakeMesh({{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{0, 1, 0}, {2, 2, 2}, {0, 1, 2}});
     }, {0, 0, 0, 0, 0, false}},
    {"rim through a corner that is not a number", [] { return WithNode(Sheet(2, 2), 0, {kNaN, 0, 0}); },
     {1, 0, 0, 1, 0, false}},
    {"rim through an infinite corner", [] { return WithNode(Sheet(2, 2), 2, {0, kInf, 0}); },
     {1, 0, 0, 1, 0, false}},
};

MeshCheckResult Check(const MeshModel& model) {
  MeshCheckResult result;
  EXPECT_EQ(CheckMesh(model, result), 0);
  return result;
}

TEST(HoleFilling, ClosesWhatIsKnownOfEachMeshAndCountsTheRest) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MeshModel model = c.make();
    HoleFillOptions options;
    options.maxHoleEdges = c.maxHoleEdges;
    HoleFillResult result;
    ASSERT_EQ(FillHoles(model, options, result), 0);
    const Expected& x = c.expected;
    EXPECT_EQ(result.holes, x.holes);
    EXPECT_EQ(result.filled, x.filled);
    EXPECT_EQ(result.tooLarge, x.tooLarge);
    EXPECT_EQ(result.unfilled, x.unfilled);
    EXPECT_EQ(int64_t(result.triangles.size()), x.triangles);
    for (const MeshElement& t : result.triangles) {
      EXPECT_EQ(t.cornerCount, 3);
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(t.indices[k], 0);
        EXPECT_LT(t.indices[k], model.nodeCount);
      }
    }

    MeshModel filled = WithTriangles(model, result.triangles);
    const MeshCheckResult after = Check(filled);
    if (x.closed) {
      EXPECT_EQ(after.openEdges, 0);
      EXPECT_EQ(after.nonManifoldEdges, 0);
      EXPECT_EQ(after.inconsistentEdges, 0);
      EXPECT_EQ(after.degenerateElements, 0);
      EXPECT_EQ(after.duplicateElements, 0);
      EXPECT_EQ(after.crossingElements, 0);
      EXPECT_GT(after.volume, 0);
      // Consistent and facing outward: nothing to turn.
      std::vector<int32_t> flips;
      ASSERT_EQ(ElementsToOrient(filled, flips), 0);
      EXPECT_TRUE(flips.empty());
    }
    if (c.whole) {
      MeshModel whole = c.whole();
      const MeshCheckResult shape = Check(whole);
      EXPECT_NEAR(after.area, shape.area, c.tolerance * shape.area);
      EXPECT_NEAR(after.volume, shape.volume, c.tolerance * shape.volume);
      FreeMesh(whole);
    }
    FreeMesh(filled);
    FreeMesh(model);
  }
}

// The edge a patch takes across a square hole, as the ascending pair of its positions' nodes.
std::pair<int32_t, int32_t> Diagonal(const std::vector<MeshElement>& triangles, const std::vector<int32_t>& rim) {
  for (const MeshElement& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      const int32_t a = t.indices[k], b = t.indices[(k + 1) % 3];
      const auto i = std::find(rim.begin(), rim.end(), a) - rim.begin();
      const auto j = std::find(rim.begin(), rim.end(), b) - rim.begin();
      if ((i - j + 4) % 4 == 2) return {std::min(a, b), std::max(a, b)};
    }
  }
  return {-1, -1};
}

TEST(HoleFilling, APatchDoesNotRepeatAnEdgeTheMeshHasWhereItCanAvoidIt) {
  // The cube without its face x = 1 (corners 1 3 7 5), that face bent out at
  // corner 7 so that one diagonal is the better one.
  MeshModel bent = WithNode(CubeWithoutAFace(), 7, {1.4, 1, 1});
  HoleFillResult free;
  ASSERT_EQ(FillHoles(bent, {}, free), 0);
  const auto chosen = Diagonal(free.triangles, {1, 3, 7, 5});
  ASSERT_NE(chosen.first, -1);

  // A closed pillow of two triangles elsewhere that already joins the chosen diagonal's corners.
  std::vector<MeshNode> nodes(bent.nodes, bent.nodes + bent.nodeCount);
  nodes.push_back({5, 5, 5});
  Elements elements = check_meshes_detail::Elements(bent);
  elements.push_back({chosen.first, chosen.second, 8});
  elements.push_back({chosen.second, chosen.first, 8});
  MeshModel withPillow = MakeMesh(nodes, elements);
  HoleFillResult avoided;
  ASSERT_EQ(FillHoles(withPillow, {}, avoided), 0);
  EXPECT_EQ(avoided.filled, 1);
  const auto other = Diagonal(avoided.triangles, {1, 3, 7, 5});
  EXPECT_NE(other, chosen);
  MeshModel filled = WithTriangles(withPillow, avoided.triangles);
  EXPECT_EQ(Check(filled).nonManifoldEdges, 0);
  FreeMesh(filled);
  FreeMesh(withPillow);
  FreeMesh(bent);
}

}  // namespace
