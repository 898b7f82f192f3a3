/*
 * Builds the k-d tree in place as a permutation of point numbers: the middle entry of a range is
 * its node and the halves beside it are its subtrees, so no child links are stored. Descend finds
 * the nodes by the same midpoint formula, so both must change together.
 */
#include "mesh/point_tree.h"

#include <algorithm>
#include <numeric>

namespace ketmo {

PointTree::PointTree(const std::vector<Vector3>& points) : m_points(points), m_order(points.size()) {
  std::iota(m_order.begin(), m_order.end(), 0);
  m_axis.assign(points.size(), 0);
  Build(0, m_order.size());
}

// Splits each range on the axis it spreads most along, at its median. Depth
// is about log2(n), so the recursion stays shallow.
void PointTree::Build(size_t lo, size_t hi) {
  if (hi - lo < 2) return;
  double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
  for (size_t i = lo; i < hi; ++i) {
    for (int axis = 0; axis < 3; ++axis) {
      const double value = Coordinate(m_points[size_t(m_order[i])], axis);
      low[axis] = std::min(low[axis], value);
      high[axis] = std::max(high[axis], value);
    }
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (high[a] - low[a] > high[axis] - low[axis]) axis = a;
  }
  // Range 0 to 5 has its node at 2 and subtrees 0 to 2 and 3 to 5.
  const size_t mid = lo + (hi - lo) / 2;
  std::nth_element(m_order.begin() + std::ptrdiff_t(lo), m_order.begin() + std::ptrdiff_t(mid),
                   m_order.begin() + std::ptrdiff_t(hi), [&](int32_t a, int32_t b) {
                     return Coordinate(m_points[size_t(a)], axis) < Coordinate(m_points[size_t(b)], axis);
                   });
  m_axis[mid] = uint8_t(axis);
  Build(lo, mid);
  Build(mid + 1, hi);
}

// Keeps the list sorted and at most count long, so Bound can read its last entry. With count 2,
// adding distance 2 to 1 and 4 drops the 4.
void PointTree::Keep(Search& search, int32_t point, double distance2) {
  auto& best = search.best;
  const auto at = std::upper_bound(best.begin(), best.end(), std::make_pair(distance2, point));
  best.insert(at, {distance2, point});
  if (best.size() > search.count) best.pop_back();
}

}  // namespace ketmo
