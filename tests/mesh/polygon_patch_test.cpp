// The minimum-weight patch against every triangulation of small rims: it must
// find the least weight by its own order (defects, largest bend, area), on
// rims whose best triangulation takes a larger bend in one part for a smaller
// one across a chord, with rim elements around them, with edges the mesh has
// already and with corners in a line.
#include "mesh/polygon_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mesh/triangle_crossing.h"

namespace {

using ketmo::HoleRim;
using ketmo::PatchTriangle;
using Triangulation = std::vector<PatchTriangle>;

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 CrossOf(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double DotOf(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 UnitOf(const Vector3& a) {
  const double length = std::sqrt(DotOf(a, a));
  return length > 0 ? Vector3{a.x / length, a.y / length, a.z / length} : Vector3{0, 0, 0};
}
bool IsZero(const Vector3& a) { return a.x == 0 && a.y == 0 && a.z == 0; }

// Every triangulation of corners i..k with the chord i-k, each triangle going
// round against the rim as the patch's do.
std::vector<Triangulation> AllTriangulations(int32_t i, int32_t k) {
  if (k - i < 2) return {Triangulation{}};
  std::vector<Triangulation> all;
  for (int32_t m = i + 1; m < k; ++m) {
    for (const Triangulation& left : AllTriangulations(i, m)) {
      for (const Triangulation& right : AllTriangulations(m, k)) {
        Triangulation t{{i, k, m}};
        t.insert(t.end(), left.begin(), left.end());
        t.insert(t.end(), right.begin(), right.end());
        all.push_back(t);
      }
    }
  }
  return all;
}

struct Weight {
  int defects = 0;
  double bend = 0;  // 1 - cos of the largest angle between neighbours
  double area = 0;
};

// The weight as the README words it, worked out from the triangles alone:
// edges the mesh has and triangles without area, the largest bend between
// neighbouring triangles and between a triangle and the rim element beside
// it, the area.
Weight Weigh(const HoleRim& rim, const Triangulation& triangles) {
  const int32_t n = int32_t(rim.points.size());
  const auto& p = rim.points;
  Weight w;
  std::map<std::pair<int32_t, int32_t>, std::vector<Vector3>> sides;  // undirected edge: normals of its triangles
  for (const PatchTriangle& t : triangles) {
    const bool flat = rim.flat && rim.flat(t.a, t.b, t.c);
    const Vector3 cross = CrossOf(Sub(p[size_t(t.b)], p[size_t(t.a)]), Sub(p[size_t(t.c)], p[size_t(t.a)]));
    const Vector3 normal = flat ? Vector3{0, 0, 0} : UnitOf(cross);
    w.defects += flat ? 1 : 0;
    w.area += 0.5 * std::sqrt(DotOf(cross, cross));
    for (const auto& [a, b] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) {
      sides[{std::min(a, b), std::max(a, b)}].push_back(normal);
    }
  }
  auto bend = [](const Vector3& u, const Vector3& v) {
    return IsZero(u) || IsZero(v) ? 2.0 : 1 - std::clamp(DotOf(u, v), -1.0, 1.0);
  };
  for (const auto& [edge, normals] : sides) {
    const auto [a, b] = edge;
    const bool onRim = b == a + 1 || (a == 0 && b == n - 1);
    if (onRim) {
      const Vector3& rimNormal = rim.rimNormals[size_t(b == a + 1 ? a : n - 1)];
      if (!IsZero(rimNormal)) w.bend = std::max(w.bend, bend(normals[0], rimNormal));
    } else {
      w.defects += rim.joined && rim.joined(a, b) ? 1 : 0;
      w.bend = std::max(w.bend, bend(normals[0], normals[1]));
    }
  }
  return w;
}

// The triangles as sets of corners, to find a patch among all triangulations.
std::set<std::array<int32_t, 3>> Corners(const Triangulation& triangles) {
  std::set<std::array<int32_t, 3>> corners;
  for (const PatchTriangle& t : triangles) {
    std::array<int32_t, 3> c{t.a, t.b, t.c};
    std::sort(c.begin(), c.end());
    corners.insert(c);
  }
  return corners;
}

// Checks the patch of `rim` against every triangulation; returns whether it
// was one of them at the least weight.
void ExpectLeastWeight(const HoleRim& rim, const std::string& name) {
  SCOPED_TRACE(name);
  const int32_t n = int32_t(rim.points.size());
  Triangulation patch;
  ketmo::MinimumWeightPatch(rim, patch);
  ASSERT_EQ(int32_t(patch.size()), n - 2);
  // Each triangle goes round against the rim: its corners, least first, fall.
  for (const PatchTriangle& t : patch) {
    const int32_t least = std::min({t.a, t.b, t.c});
    const std::array<int32_t, 3> from = least == t.a ? std::array{t.a, t.b, t.c}
                                        : least == t.b ? std::array{t.b, t.c, t.a}
                                                       : std::array{t.c, t.a, t.b};
    EXPECT_GT(from[1], from[2]);
  }
  const std::vector<Triangulation> all = AllTriangulations(0, n - 1);
  bool found = false;
  Weight best{1 << 30, 0, 0};
  for (const Triangulation& t : all) {
    found = found || Corners(t) == Corners(patch);
    const Weight w = Weigh(rim, t);
    if (w.defects < best.defects || (w.defects == best.defects && w.bend < best.bend)) best = w;
  }
  ASSERT_TRUE(found) << "not a triangulation of the rim";
  // The least area among the triangulations as good by the first two measures
  // (a rounding apart).
  constexpr double kRounding = 1e-12;
  double leastArea = INFINITY;
  for (const Triangulation& t : all) {
    const Weight w = Weigh(rim, t);
    if (w.defects == best.defects && w.bend <= best.bend + kRounding) leastArea = std::min(leastArea, w.area);
  }
  const Weight got = Weigh(rim, patch);
  EXPECT_EQ(got.defects, best.defects);
  EXPECT_NEAR(got.bend, best.bend, kRounding) << "largest angle " << std::acos(1 - got.bend) * 180 / M_PI
                                              << " degrees where " << std::acos(1 - best.bend) * 180 / M_PI
                                              << " was possible";
  EXPECT_LE(got.area, leastArea + kRounding);
}

// The rim element beside edge i as a triangle leaning out of the hole: its
// third corner outside the rim, `lean` up or down from the rim's plane.
Vector3 LeaningRimNormal(const std::vector<Vector3>& points, size_t i, double lean) {
  const Vector3& a = points[i];
  const Vector3& b = points[(i + 1) % points.size()];
  const Vector3 middle{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  const Vector3 outward = UnitOf({middle.x, middle.y, 0});
  const Vector3 far{middle.x + outward.x, middle.y + outward.y, middle.z + lean};
  // The rim element runs a -> b; its triangle a b far faces as the patch, which runs b -> a.
  return UnitOf(CrossOf(Sub(b, a), Sub(far, a)));
}

struct RimKind {
  std::string name;
  // Corner i of n, with the generator for what is random.
  std::function<Vector3(int, int, std::mt19937&)> corner;
};

double Uniform(std::mt19937& random, double from, double to) {
  return std::uniform_real_distribution<double>(from, to)(random);
}

const RimKind kKinds[] = {
    {"bumpy ring",
     [](int i, int n, std::mt19937& r) {
       const double t = 2 * M_PI * i / n, radius = Uniform(r, 0.6, 1.4);
       return Vector3{radius * std::cos(t), radius * std::sin(t), Uniform(r, -0.5, 0.5)};
     }},
    {"saddle",
     [](int i, int n, std::mt19937& r) {
       const double t = 2 * M_PI * (i + Uniform(r, -0.2, 0.2)) / n;
       return Vector3{std::cos(t), std::sin(t), 0.8 * std::sin(2 * t)};
     }},
    // A rim that folds far out of any plane: its best patches bend hard
    // somewhere, and the choice is where.
    {"zigzag crown",
     [](int i, int n, std::mt19937& r) {
       const double t = 2 * M_PI * i / n, radius = i % 2 ? 0.5 : 1.2;
       return Vector3{radius * std::cos(t), radius * std::sin(t), (i % 2 ? 1.0 : -1.0) * Uniform(r, 0.3, 1.5)};
     }},
    // Corners anywhere in a box: the rim crosses itself.
    {"tangle", [](int, int, std::mt19937& r) {
       return Vector3{Uniform(r, -1, 1), Uniform(r, -1, 1), Uniform(r, -1, 1)};
     }},
};

TEST(MinimumWeightPatch, FindsTheLeastWeightOfAllTriangulations) {
  std::mt19937 random(35);
  for (const RimKind& kind : kKinds) {
    for (int n = 5; n <= 9; ++n) {
      for (int round = 0; round < 24; ++round) {
        HoleRim rim;
        for (int i = 0; i < n; ++i) rim.points.push_back(kind.corner(i, n, random));
        // Rim elements leaning every way, some without a normal.
        for (size_t i = 0; i < rim.points.size(); ++i) {
          const bool none = round % 4 == 3 && i % 3 == 0;
          rim.rimNormals.push_back(none ? Vector3{0, 0, 0} : LeaningRimNormal(rim.points, i, Uniform(random, -2, 2)));
        }
        // Every third round, some chords the mesh has already.
        std::set<std::pair<int32_t, int32_t>> joined;
        if (round % 3 == 1) {
          for (int32_t i = 0; i < n; ++i) {
            for (int32_t k = i + 2; k < n; ++k) {
              if (!(i == 0 && k == n - 1) && Uniform(random, 0, 1) < 0.3) joined.insert({i, k});
            }
          }
          rim.joined = [joined](int32_t i, int32_t k) { return joined.count({std::min(i, k), std::max(i, k)}) > 0; };
        }
        ExpectLeastWeight(rim, kind.name + ", " + std::to_string(n) + " corners, round " + std::to_string(round));
      }
    }
  }
}

// Whether three points lie exactly on one line, as the filling decides it.
bool OnOneLine(const Vector3& a, const Vector3& b, const Vector3& c) {
  ketmo::SpaceTriangle t{{{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}}};
  return ketmo::IsDegenerate(t);
}

TEST(MinimumWeightPatch, LeavesNoTriangleWithoutAreaWhereAnotherChoiceExists) {
  // Flat rims in a slanted plane, on a lattice of whole numbers, with corners
  // on the straight sides between others: the triangle of three such corners
  // has no area, though rounding may give it a normal.
  const std::vector<std::vector<std::pair<int, int>>> outlines = {
      {{0, 0}, {2, 0}, {4, 0}, {4, 3}, {0, 3}},
      {{-15, -15}, {-7, -18}, {1, -21}, {16, -14}, {21, 2}, {11, 18}, {-2, 21}, {-16, 13}, {-21, -2}},
      {{0, 0}, {3, 1}, {6, 2}, {9, 3}, {5, 7}, {1, 6}},
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {2, 2}, {1, 2}, {0, 2}},
  };
  std::mt19937 random(13);
  for (size_t o = 0; o < outlines.size(); ++o) {
    for (int lean = 0; lean < 3; ++lean) {
      HoleRim rim;
      for (const auto& [u, v] : outlines[o]) rim.points.push_back({3.0 * u + v, u - 2.0 * v, 2.0 * u + v});
      for (size_t i = 0; i < rim.points.size(); ++i) {
        rim.rimNormals.push_back(LeaningRimNormal(rim.points, i, lean == 0 ? 0.0 : Uniform(random, -1, 1)));
      }
      rim.flat = [points = rim.points](int32_t i, int32_t j, int32_t k) {
        return OnOneLine(points[size_t(i)], points[size_t(j)], points[size_t(k)]);
      };
      ExpectLeastWeight(rim, "outline " + std::to_string(o) + ", lean " + std::to_string(lean));
      Triangulation patch;
      ketmo::MinimumWeightPatch(rim, patch);
      for (const PatchTriangle& t : patch) EXPECT_FALSE(rim.flat(t.a, t.b, t.c)) << t.a << " " << t.b << " " << t.c;
    }
  }
}

TEST(MinimumWeightPatch, ARimOfAHundredCornersGetsAWholePatch) {
  // The largest rim the filling gives the dynamic programme, bumpy so that
  // little is equal: a triangulation whose every rim edge and chord is used
  // as a triangulation's are.
  std::mt19937 random(100);
  HoleRim rim;
  constexpr int n = 100;
  for (int i = 0; i < n; ++i) rim.points.push_back(kKinds[0].corner(i, n, random));
  for (size_t i = 0; i < rim.points.size(); ++i) rim.rimNormals.push_back(LeaningRimNormal(rim.points, i, -0.5));
  Triangulation patch;
  ketmo::MinimumWeightPatch(rim, patch);
  ASSERT_EQ(patch.size(), size_t(n - 2));
  std::map<std::pair<int32_t, int32_t>, int> runs;  // directed edges
  for (const PatchTriangle& t : patch) {
    for (const auto& [a, b] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) ++runs[{a, b}];
  }
  for (const auto& [edge, count] : runs) {
    const auto [a, b] = edge;
    EXPECT_EQ(count, 1);
    // A rim edge is run against the rim; a chord also the other way.
    const bool onRim = a == (b + 1) % n;
    if (!onRim) {
      EXPECT_EQ(runs.count({b, a}), 1u) << a << " " << b;
    }
  }
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(runs.count({(i + 1) % n, i}), 1u) << i;
}

}  // namespace
