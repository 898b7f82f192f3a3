#include "mesh/ear_clipped_patch.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <tuple>

#include "mesh/plane_point.h"
#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

using Point2 = PlanePoint;

// The rim's best-fit plane: the normal of its area (Newell), or, for a rim
// that encloses none, against the elements around it; the corners are seen
// in it turning left.
std::vector<Point2> ProjectedCorners(const HoleRim& rim) {
  const size_t n = rim.points.size();
  Vector3 normal{0, 0, 0};
  for (size_t i = 0; i < n; ++i) normal = Plus(normal, Cross(rim.points[i], rim.points[(i + 1) % n]));
  normal = Unit(normal);
  if (Length(normal) == 0) {
    for (const Vector3& rimNormal : rim.rimNormals) normal = Minus(normal, rimNormal);
    normal = Unit(normal);
  }
  if (Length(normal) == 0) normal = {0, 0, 1};
  const Vector3 helper = std::fabs(normal.x) < 0.6 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  const Vector3 u = Unit(Cross(helper, normal));
  const Vector3 w = Cross(normal, u);
  std::vector<Point2> corners(n);
  double area = 0;
  for (size_t i = 0; i < n; ++i) corners[i] = {Dot(rim.points[i], u), Dot(rim.points[i], w)};
  for (size_t i = 0; i < n; ++i) area += Turn({0, 0}, corners[i], corners[(i + 1) % n]);
  if (area < 0) {
    for (Point2& corner : corners) corner.y = -corner.y;
  }
  return corners;
}

// The projected corners in buckets of a grid of about one corner each, so that the corners near a triangle are found at once.
class CornerGrid {
 public:
  explicit CornerGrid(const std::vector<Point2>& corners) {
    m_minX = m_maxX = corners[0].x;
    m_minY = m_maxY = corners[0].y;
    for (const Point2& c : corners) {
      m_minX = std::min(m_minX, c.x), m_maxX = std::max(m_maxX, c.x);
      m_minY = std::min(m_minY, c.y), m_maxY = std::max(m_maxY, c.y);
    }
    // Square cells of about the area per corner, so that a long thin rim
    // gets a long thin grid.
    const double width = m_maxX - m_minX, height = m_maxY - m_minY;
    const double count = double(corners.size());
    const double side = std::sqrt(width * height / count);
    m_columns = side > 0 ? int32_t(std::clamp(std::ceil(width / side), 1.0, count)) : 1;
    m_rows = side > 0 ? int32_t(std::clamp(std::ceil(height / side), 1.0, count)) : 1;
    if (!(side > 0)) {
      // All corners on a line (or one point): cells along it.
      if (width >= height) m_columns = int32_t(count); else m_rows = int32_t(count);
    }
    m_cellX = width / m_columns;
    m_cellY = height / m_rows;
    m_first.assign(size_t(m_columns) * size_t(m_rows) + 1, 0);
    for (const Point2& c : corners) ++m_first[CellOf(c) + 1];
    for (size_t i = 1; i < m_first.size(); ++i) m_first[i] += m_first[i - 1];
    m_items.resize(corners.size());
    std::vector<int32_t> fill(m_first.begin(), m_first.end() - 1);
    for (size_t i = 0; i < corners.size(); ++i) m_items[size_t(fill[CellOf(corners[i])]++)] = int32_t(i);
  }

  // Calls visit(corner) for the corners in the cells the box touches, until it returns false.
  template <typename Visitor>
  bool Visit(double x0, double y0, double x1, double y1, Visitor&& visit) const {
    const int32_t cx0 = Column(x0), cx1 = Column(x1), cy0 = Row(y0), cy1 = Row(y1);
    for (int32_t cy = cy0; cy <= cy1; ++cy) {
      for (int32_t cx = cx0; cx <= cx1; ++cx) {
        const size_t cell = size_t(cy) * size_t(m_columns) + size_t(cx);
        for (int32_t i = m_first[cell]; i < m_first[cell + 1]; ++i) {
          if (!visit(m_items[size_t(i)])) return false;
        }
      }
    }
    return true;
  }

 private:
  static int32_t Index(double value, double min, double cell, int32_t cells) {
    if (!(cell > 0)) return 0;
    const double at = (value - min) / cell;
    return at >= cells ? cells - 1 : at > 0 ? int32_t(at) : 0;
  }
  int32_t Column(double x) const { return Index(x, m_minX, m_cellX, m_columns); }
  int32_t Row(double y) const { return Index(y, m_minY, m_cellY, m_rows); }
  size_t CellOf(const Point2& c) const { return size_t(Row(c.y)) * size_t(m_columns) + size_t(Column(c.x)); }

  double m_minX, m_maxX, m_minY, m_maxY, m_cellX, m_cellY;
  int32_t m_columns, m_rows;
  std::vector<int32_t> m_first, m_items;
};

// How strictly an ear is tested. The rim as a simple polygon always has an
// ear of the first kind that does not fold, or at least one of the second;
// the looser kinds only close rims whose projection folds over.
enum class EarTest { kNoCornerInsideNoFold, kNoCornerInside, kConvex, kAny };

// The shape of a triangle from 0 (no area) to 1 (equilateral).
double Shape(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 ab = Minus(b, a), bc = Minus(c, b), ca = Minus(a, c);
  const double squares = Dot(ab, ab) + Dot(bc, bc) + Dot(ca, ca);
  const double shape = 2 * std::sqrt(3.0) * Length(Cross(ab, Minus(c, a))) / squares;
  return shape >= 0 ? shape : 0;  // no number when there are no lengths
}

class EarClipper {
 public:
  EarClipper(const HoleRim& rim, std::vector<PatchTriangle>& triangles)
      : m_rim(rim), m_triangles(triangles), m_corners(ProjectedCorners(rim)), m_grid(m_corners) {
    const int32_t n = int32_t(m_corners.size());
    m_prev.resize(size_t(n));
    m_next.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) m_prev[size_t(i)] = (i + n - 1) % n, m_next[size_t(i)] = (i + 1) % n;
    m_removed.assign(size_t(n), false);
    m_stamp.assign(size_t(n), 0);
    m_left = n;
  }

  void Run() {
    // Few rescans: each looks at every corner, and ears that appear away from
    // the last clip are rare.
    constexpr int kRescans = 16;
    int rescans = 0;
    EarTest test = EarTest::kNoCornerInsideNoFold;
    OfferAll(test);
    while (m_left > 3) {
      if (m_ears.empty()) {
        if (++rescans > kRescans || OfferAll(test) == 0) {
          while (test != EarTest::kAny && OfferAll(test = EarTest(int(test) + 1)) == 0) {
          }
        }
        continue;
      }
      const auto [shape, b, stamp] = m_ears.top();
      m_ears.pop();
      if (m_removed[size_t(b)] || stamp != m_stamp[size_t(b)]) continue;
      Clip(b);
      Offer(m_prev[size_t(b)], test);
      Offer(m_next[size_t(b)], test);
    }
    int32_t a = 0;
    while (m_removed[size_t(a)]) ++a;
    const int32_t b = m_next[size_t(a)], c = m_next[size_t(b)];
    m_triangles.push_back({a, c, b});
  }

 private:
  void Clip(int32_t b) {
    const int32_t a = m_prev[size_t(b)], c = m_next[size_t(b)];
    m_triangles.push_back({a, c, b});
    m_removed[size_t(b)] = true;
    m_next[size_t(a)] = c;
    m_prev[size_t(c)] = a;
    ++m_stamp[size_t(a)];
    ++m_stamp[size_t(c)];
    --m_left;
  }

  bool IsEar(int32_t b, EarTest test) const {
    if (test == EarTest::kAny) return true;
    const int32_t a = m_prev[size_t(b)], c = m_next[size_t(b)];
    const Point2 &pa = m_corners[size_t(a)], &pb = m_corners[size_t(b)], &pc = m_corners[size_t(c)];
    if (!(Turn(pa, pb, pc) > 0)) return false;
    if (test == EarTest::kConvex) return true;
    const bool empty = m_grid.Visit(
        std::min({pa.x, pb.x, pc.x}), std::min({pa.y, pb.y, pc.y}), std::max({pa.x, pb.x, pc.x}),
        std::max({pa.y, pb.y, pc.y}), [&](int32_t v) {
          return m_removed[size_t(v)] || v == a || v == b || v == c || !InsideOrOn(m_corners[size_t(v)], pa, pb, pc);
        });
    if (!empty) return false;
    return test != EarTest::kNoCornerInsideNoFold || !m_rim.joined || !m_rim.joined(a, c);
  }

  void Offer(int32_t b, EarTest test) {
    if (!IsEar(b, test)) return;
    const Vector3* p = m_rim.points.data();
    m_ears.push({Shape(p[m_prev[size_t(b)]], p[b], p[m_next[size_t(b)]]), b, m_stamp[size_t(b)]});
  }

  size_t OfferAll(EarTest test) {
    m_ears = {};
    for (int32_t b = 0; b < int32_t(m_corners.size()); ++b) {
      if (!m_removed[size_t(b)]) Offer(b, test);
    }
    return m_ears.size();
  }

  const HoleRim& m_rim;
  std::vector<PatchTriangle>& m_triangles;
  std::vector<Point2> m_corners;
  CornerGrid m_grid;
  std::vector<int32_t> m_prev, m_next;
  std::vector<bool> m_removed;
  std::vector<uint32_t> m_stamp;
  int32_t m_left = 0;
  // The best shaped ear on top; an ear whose stamp is old lost a neighbour since.
  std::priority_queue<std::tuple<double, int32_t, uint32_t>> m_ears;
};

}  // namespace

void EarClippedPatch(const HoleRim& rim, std::vector<PatchTriangle>& triangles) {
  if (rim.points.size() < 3) return;
  EarClipper(rim, triangles).Run();
}

}  // namespace ketmo
