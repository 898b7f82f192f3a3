#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/mesh_model.h"

namespace ketmo {

// A k-d tree over a set of points (held by reference), for the points nearest
// a place that pass a test of the caller's: O(n log n) to build, about
// O(log n) for each point looked at.
class PointTree {
 public:
  explicit PointTree(const std::vector<Vector3>& points);

  // Up to `count` of the points nearest `place` for which accept(point) holds,
  // nearest first, into `found`; looks at `budget` points at most, so that a
  // place none is accepted near stays cheap (the answer is then the best of
  // those looked at).
  template <typename Accept>
  void Nearest(const Vector3& place, size_t count, size_t budget, Accept&& accept, std::vector<int32_t>& found) const;

 private:
  struct Search;
  void Build(size_t lo, size_t hi);
  template <typename Accept>
  void Descend(size_t lo, size_t hi, Search& search, Accept& accept) const;
  static void Keep(Search& search, int32_t point, double distance2);

  const std::vector<Vector3>& m_points;
  std::vector<int32_t> m_order;  // the points, each range split at its middle
  std::vector<uint8_t> m_axis;   // per range's middle: the axis it splits on
};

struct PointTree::Search {
  Vector3 place;
  size_t count, budget;
  std::vector<std::pair<double, int32_t>> best;  // squared distance, point; ascending
  double Bound() const { return best.size() < count ? 1e300 : best.back().first; }
};

inline double Coordinate(const Vector3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

template <typename Accept>
void PointTree::Nearest(const Vector3& place, size_t count, size_t budget, Accept&& accept,
                        std::vector<int32_t>& found) const {
  found.clear();
  if (count == 0 || m_order.empty()) return;
  Search search{place, count, budget, {}};
  Descend(0, m_order.size(), search, accept);
  for (const auto& [distance2, point] : search.best) found.push_back(point);
}

template <typename Accept>
void PointTree::Descend(size_t lo, size_t hi, Search& search, Accept& accept) const {
  if (lo >= hi || search.budget == 0) return;
  const size_t mid = lo + (hi - lo) / 2;
  const int32_t point = m_order[mid];
  const Vector3& p = m_points[size_t(point)];
  const double dx = p.x - search.place.x, dy = p.y - search.place.y, dz = p.z - search.place.z;
  const double distance2 = dx * dx + dy * dy + dz * dz;
  --search.budget;
  if (distance2 < search.Bound() && accept(point)) Keep(search, point, distance2);
  if (hi - lo == 1) return;
  const int axis = m_axis[mid];
  const double across = Coordinate(search.place, axis) - Coordinate(p, axis);
  // The side of the place first; the other only while it can hold a nearer point.
  const bool below = across < 0;
  if (below) Descend(lo, mid, search, accept); else Descend(mid + 1, hi, search, accept);
  if (across * across < search.Bound()) {
    if (below) Descend(mid + 1, hi, search, accept); else Descend(lo, mid, search, accept);
  }
}

}  // namespace ketmo
