#include "mesh/polygon_patch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

// The bend between two neighbours that face the same way, as
// 1 - cos(dihedral angle): it grows with the angle and needs no arc cosine.
double Bend(const Vector3& a, const Vector3& b) { return 1 - std::clamp(Dot(a, b), -1.0, 1.0); }

constexpr int32_t kInfeasible = INT32_MAX;

// What the part of a triangulation beyond a chord costs, seen from the
// triangle on the chord's near side, and the corner its own triangle on the
// chord takes (-1 on the rim).
struct Part {
  int32_t defects = kInfeasible;
  double cost = 0;  // the largest bend (first pass) or the area (second pass)
  int32_t apex = -1;
};

}  // namespace

// Per chord i-k (i * n + k) and per triangle; grown, never shrunk, from rim to rim.
struct MinimumWeightPatcher::Tables {
  std::vector<uint32_t> first;  // per chord: its first triangle's slot
  std::vector<char> fold;       // per chord: an edge the mesh has
  std::vector<Vector3> normal;  // per triangle: zero when it has no area
  std::vector<double> area;
  std::vector<char> flat;
  std::vector<char> none;      // per triangle: no normal (no area, or none to be had)
  std::vector<int32_t> order;  // per chord's slots: its triangles' third corners, best first
  // The same triangles in that order: the defects and the largest bend or area
  // of each one's best part (kInfeasible: none within the bound), their normals,
  // read straight through by the searches.
  std::vector<int32_t> orderedDefects;
  std::vector<double> orderedCost;
  std::vector<Vector3> orderedNormal;
  std::vector<char> orderedNone;
};

namespace {

// The triangulation of one rim. Every triangle (i, m, k), i < m < k, is the
// triangle on the chord i-k whose third corner is m; per triangle the passes
// keep the best part of corners i..k that has it on that chord, with
// everything but the bend across the chord itself (which depends on the
// triangle on the chord's other side).
class Triangulation {
 public:
  Triangulation(const HoleRim& rim, MinimumWeightPatcher::Tables& tables)
      : m_rim(rim),
        m_n(int32_t(rim.points.size())),
        m_first(tables.first),
        m_fold(tables.fold),
        m_normal(tables.normal),
        m_area(tables.area),
        m_flat(tables.flat),
        m_none(tables.none),
        m_order(tables.order),
        m_orderedDefects(tables.orderedDefects),
        m_orderedCost(tables.orderedCost),
        m_orderedNormal(tables.orderedNormal),
        m_orderedNone(tables.orderedNone) {
    const size_t n = size_t(m_n);
    // Every entry is written before it is read: no need to clear.
    m_first.resize(n * n);
    m_fold.resize(n * n);
    size_t slots = 0;
    for (int32_t i = 0; i < m_n; ++i) {
      for (int32_t k = i + 2; k < m_n; ++k) {
        m_first[Chord(i, k)] = uint32_t(slots);
        slots += size_t(k - i - 1);
        m_fold[Chord(i, k)] = !(i == 0 && k == m_n - 1) && rim.joined && rim.joined(i, k) ? 1 : 0;
      }
    }
    m_normal.resize(slots);
    m_area.resize(slots);
    m_flat.resize(slots);
    m_none.resize(slots);
    m_order.resize(slots);
    m_orderedDefects.resize(slots);
    m_orderedCost.resize(slots);
    m_orderedNormal.resize(slots);
    m_orderedNone.resize(slots);
    const std::vector<Vector3>& p = rim.points;
    // Corners on one line give a cross product of rounding only: where it is
    // far larger, the exact test can be spared.
    double size = 0;
    for (const Vector3& point : p) size = std::max({size, std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)});
    const double rounding = 1e-13 * size * size;
    for (int32_t i = 0; i < m_n; ++i) {
      for (int32_t k = i + 2; k < m_n; ++k) {
        const Vector3 ik = Minus(p[size_t(k)], p[size_t(i)]);
        for (int32_t m = i + 1; m < k; ++m) {
          const size_t t = Slot(i, k, m);
          const Vector3 cross = Cross(ik, Minus(p[size_t(m)], p[size_t(i)]));
          const double length = Length(cross);
          m_flat[t] = !(length > rounding) && rim.flat && rim.flat(i, m, k) ? 1 : 0;
          m_none[t] = m_flat[t] || !(length > 0) || !std::isfinite(length) ? 1 : 0;
          m_normal[t] = m_none[t] ? Vector3{0, 0, 0} : Scaled(cross, 1 / length);
          m_area[t] = 0.5 * length;
        }
      }
    }
  }

  void Append(std::vector<PatchTriangle>& triangles) {
    // First the fewest defects and the least largest bend: the bend of a
    // whole is the largest of its parts', so each part's best serves every
    // whole. Not so the area under the largest bend: a part may take more
    // bend than its own least where a larger bend elsewhere allows it, for
    // less area. So the second pass bounds every bend by the first's result.
    auto leastBend = [this](int32_t a, int32_t b, size_t t) { return LeastBend(a, b, t); };
    auto leastArea = [this](int32_t a, int32_t b, size_t t) { return LeastArea(a, b, t); };
    const Part bend = Solve(leastBend, false);
    m_bound = bend.cost;
    const Part area = Solve(leastArea, true);
    if (area.defects != kInfeasible) {
      Emit(area.apex, leastArea, triangles);
    } else {
      // Should rounding have put the bound out of reach, the first pass's
      // triangulation is as good by the first two measures.
      Solve(leastBend, false);
      Emit(bend.apex, leastBend, triangles);
    }
  }

 private:
  size_t Chord(int32_t i, int32_t k) const { return size_t(i) * size_t(m_n) + size_t(k); }
  // Between the triangle at ordered place s and triangle t; one without a
  // normal (no area) bends as far as can be.
  double OrderedBend(size_t s, size_t t) const {
    return m_orderedNone[s] || m_none[t] ? 2 : Bend(m_orderedNormal[s], m_normal[t]);
  }
  // Between triangle t and the rim element along edge a; a rim element without a normal tells nothing.
  double RimBend(size_t t, int32_t a) const {
    const Vector3& rim = m_rim.rimNormals[size_t(a)];
    if (rim.x == 0 && rim.y == 0 && rim.z == 0) return 0;
    return m_none[t] ? 2 : Bend(m_normal[t], rim);
  }
  size_t Slot(int32_t i, int32_t k, int32_t m) const { return m_first[Chord(i, k)] + size_t(m - i - 1); }

  // The best part beyond each chord for each triangle, shortest chords
  // first; then the best whole, whose chord 0-(n-1) is the last rim edge.
  template <typename Beyond>
  Part Solve(Beyond beyond, bool areaPass) {
    for (int32_t span = 2; span < m_n; ++span) {
      for (int32_t i = 0, k = span; k < m_n; ++i, ++k) {
        m_ranked.clear();
        for (int32_t m = i + 1; m < k; ++m) {
          const size_t t = Slot(i, k, m);
          const Part left = beyond(i, m, t), right = beyond(m, k, t);
          if (left.defects == kInfeasible || right.defects == kInfeasible) {
            m_ranked.push_back({kInfeasible, 0, m});
            continue;
          }
          m_ranked.push_back({m_flat[t] + left.defects + right.defects,
                              areaPass ? m_area[t] + left.cost + right.cost : std::max(left.cost, right.cost), m});
        }
        // The triangles on the chord best first, lower corners first among
        // equals: a search for the best given the other side can stop early.
        const size_t first = m_first[Chord(i, k)];
        std::sort(m_ranked.begin(), m_ranked.end(), [](const Ranked& a, const Ranked& b) {
          if (a.defects != b.defects) return a.defects < b.defects;
          if (a.cost != b.cost) return a.cost < b.cost;
          return a.apex < b.apex;
        });
        for (size_t r = 0; r < m_ranked.size(); ++r) {
          const size_t s = first + r, t = first + size_t(m_ranked[r].apex - i - 1);
          m_order[s] = m_ranked[r].apex;
          m_orderedDefects[s] = m_ranked[r].defects;
          m_orderedCost[s] = m_ranked[r].cost;
          m_orderedNormal[s] = m_normal[t];
          m_orderedNone[s] = m_none[t];
        }
      }
    }
    return BestWhole(areaPass);
  }

  // The rim edge or the part beyond chord a-b, seen from triangle t on its
  // near side, in the first pass: the fewest defects, then the least
  // largest bend, the bend across the chord included.
  Part LeastBend(int32_t a, int32_t b, size_t t) const {
    if (b == a + 1) return {0, RimBend(t, a), -1};
    Part best;
    // Read through plain pointers: the compiler cannot tell the tables apart.
    const size_t first = m_first[Chord(a, b)], last = first + size_t(b - a - 1);
    const int32_t* defects = m_orderedDefects.data();
    const double* cost = m_orderedCost.data();
    const Vector3* normal = m_orderedNormal.data();
    const char* none = m_orderedNone.data();
    const Vector3 facing = m_normal[t];
    const bool faceless = m_none[t];
    for (size_t s = first; s < last; ++s) {
      // In the order kept, nothing after this one can do better.
      if (defects[s] > best.defects || (defects[s] == best.defects && !(cost[s] < best.cost))) break;
      const double bend = std::max(cost[s], none[s] || faceless ? 2 : Bend(normal[s], facing));
      if (defects[s] < best.defects || bend < best.cost) best = {defects[s], bend, m_order[s]};
    }
    best.defects += m_fold[Chord(a, b)];
    return best;
  }

  // The same in the second pass: the fewest defects, then the least area,
  // among the parts whose every bend, the one across the chord included, is
  // at most the first pass's largest.
  Part LeastArea(int32_t a, int32_t b, size_t t) const {
    if (b == a + 1) {
      if (RimBend(t, a) > m_bound) return {};
      return {0, 0, -1};
    }
    const size_t first = m_first[Chord(a, b)];
    for (size_t s = first; s < first + size_t(b - a - 1); ++s) {
      if (m_orderedDefects[s] == kInfeasible) break;
      if (OrderedBend(s, t) <= m_bound) {
        return {m_orderedDefects[s] + m_fold[Chord(a, b)], m_orderedCost[s], m_order[s]};
      }
    }
    return {};
  }

  // The best triangle on the chord 0-(n-1), which is the last rim edge;
  // the lowest corner among equals.
  Part BestWhole(bool areaPass) const {
    Part best;
    const size_t first = m_first[Chord(0, m_n - 1)];
    for (size_t s = first; s < first + size_t(m_n - 2); ++s) {
      const int32_t defects = m_orderedDefects[s], m = m_order[s];
      if (defects == kInfeasible) continue;
      const double rimBend = RimBend(Slot(0, m_n - 1, m), m_n - 1);
      if (areaPass && rimBend > m_bound) continue;
      const double cost = areaPass ? m_orderedCost[s] : std::max(m_orderedCost[s], rimBend);
      if (defects < best.defects ||
          (defects == best.defects && (cost < best.cost || (cost == best.cost && m < best.apex)))) {
        best = {defects, cost, m};
      }
    }
    return best;
  }

  // The triangles of the best whole, each chord's part chosen again as the
  // pass chose it for the triangle beside it.
  template <typename Beyond>
  void Emit(int32_t apex, Beyond beyond, std::vector<PatchTriangle>& triangles) const {
    struct Pending {
      int32_t i, k, m;
    };
    std::vector<Pending> pending{{0, m_n - 1, apex}};
    while (!pending.empty()) {
      const Pending p = pending.back();
      pending.pop_back();
      triangles.push_back({p.i, p.k, p.m});
      const size_t t = Slot(p.i, p.k, p.m);
      if (p.m - p.i >= 2) pending.push_back({p.i, p.m, beyond(p.i, p.m, t).apex});
      if (p.k - p.m >= 2) pending.push_back({p.m, p.k, beyond(p.m, p.k, t).apex});
    }
  }

  const HoleRim& m_rim;
  const int32_t m_n;
  std::vector<uint32_t>& m_first;
  std::vector<char>& m_fold;
  std::vector<Vector3>& m_normal;
  std::vector<double>& m_area;
  std::vector<char>& m_flat;
  std::vector<char>& m_none;
  std::vector<int32_t>& m_order;
  std::vector<int32_t>& m_orderedDefects;
  std::vector<double>& m_orderedCost;
  std::vector<Vector3>& m_orderedNormal;
  std::vector<char>& m_orderedNone;
  double m_bound = 0;  // the least largest bend, once the first pass has found it
  struct Ranked {
    int32_t defects;
    double cost;
    int32_t apex;
  };
  std::vector<Ranked> m_ranked;  // one chord's triangles being put in order
};

}  // namespace

MinimumWeightPatcher::MinimumWeightPatcher() : m_tables(std::make_unique<Tables>()) {}

MinimumWeightPatcher::~MinimumWeightPatcher() = default;

void MinimumWeightPatcher::Patch(const HoleRim& rim, std::vector<PatchTriangle>& triangles) {
  if (rim.points.size() < 3) return;
  Triangulation(rim, *m_tables).Append(triangles);
}

void MinimumWeightPatch(const HoleRim& rim, std::vector<PatchTriangle>& triangles) {
  MinimumWeightPatcher().Patch(rim, triangles);
}

}  // namespace ketmo
