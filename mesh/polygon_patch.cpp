#include "mesh/polygon_patch.h"

#include <algorithm>
#include <cmath>

#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

// What a part of the triangulation costs, compared in this order.
struct Weight {
  int32_t folds = 0;
  // The largest bend between neighbours as 1 - cos(dihedral angle): it grows
  // with the angle and needs no arc cosine.
  double bend = 0;
  double area = 0;

  bool operator<(const Weight& other) const {
    if (folds != other.folds) return folds < other.folds;
    if (bend != other.bend) return bend < other.bend;
    return area < other.area;
  }
};

// The bend between a patch triangle and a neighbour that faces the same way.
// A triangle without area bends as far as can be; a neighbour without a
// normal tells nothing.
double Bend(const Vector3& triangle, const Vector3& neighbour) {
  if (neighbour.x == 0 && neighbour.y == 0 && neighbour.z == 0) return 0;
  if (triangle.x == 0 && triangle.y == 0 && triangle.z == 0) return 2;
  return 1 - std::clamp(Dot(triangle, neighbour), -1.0, 1.0);
}

}  // namespace

void MinimumWeightPatch(const HoleRim& rim, std::vector<PatchTriangle>& triangles) {
  const int32_t n = int32_t(rim.points.size());
  if (n < 3) return;
  const std::vector<Vector3>& p = rim.points;
  auto at = [n](int32_t i, int32_t k) { return size_t(i) * size_t(n) + size_t(k); };
  // Per chord i < k: the best triangulation of corners i..k, the corner its
  // triangle on the chord takes, and that triangle's unit normal.
  std::vector<Weight> weight(size_t(n) * size_t(n));
  std::vector<int32_t> apex(size_t(n) * size_t(n), -1);
  std::vector<Vector3> normal(size_t(n) * size_t(n), Vector3{0, 0, 0});
  std::vector<char> folds(size_t(n) * size_t(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t k = i + 2; k < n; ++k) {
      if (!(i == 0 && k == n - 1) && rim.joined && rim.joined(i, k)) folds[at(i, k)] = 1;
    }
  }

  for (int32_t span = 2; span < n; ++span) {
    for (int32_t i = 0, k = span; k < n; ++i, ++k) {
      // The chord's triangle (i, k, m) goes round against the rim.
      const bool outerChord = i == 0 && k == n - 1;
      const Vector3 ik = Minus(p[size_t(k)], p[size_t(i)]);
      Weight best;
      for (int32_t m = i + 1; m < k; ++m) {
        const Vector3 cross = Cross(ik, Minus(p[size_t(m)], p[size_t(i)]));
        const Vector3 facing = Unit(cross);
        const Vector3& left = m == i + 1 ? rim.rimNormals[size_t(i)] : normal[at(i, m)];
        const Vector3& right = k == m + 1 ? rim.rimNormals[size_t(m)] : normal[at(m, k)];
        double bend = std::max(Bend(facing, left), Bend(facing, right));
        if (outerChord) bend = std::max(bend, Bend(facing, rim.rimNormals[size_t(n - 1)]));
        const Weight& a = weight[at(i, m)];
        const Weight& b = weight[at(m, k)];
        Weight candidate;
        candidate.folds = a.folds + b.folds + folds[at(i, k)];
        candidate.bend = std::max({bend, a.bend, b.bend});
        candidate.area = a.area + b.area + 0.5 * Length(cross);
        // The first corner stands when weights are no numbers (overflow).
        if (m == i + 1 || candidate < best) {
          best = candidate;
          apex[at(i, k)] = m;
          normal[at(i, k)] = facing;
        }
      }
      weight[at(i, k)] = best;
    }
  }

  std::vector<std::pair<int32_t, int32_t>> chords{{0, n - 1}};
  while (!chords.empty()) {
    const auto [i, k] = chords.back();
    chords.pop_back();
    const int32_t m = apex[at(i, k)];
    triangles.push_back({i, k, m});
    if (m - i >= 2) chords.push_back({i, m});
    if (k - m >= 2) chords.push_back({m, k});
  }
}

}  // namespace ketmo
