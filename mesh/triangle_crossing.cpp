#include "mesh/triangle_crossing.h"

#include <cmath>

#include "mesh/exact_predicates.h"

namespace ketmo {
namespace {

int Sign(double value) { return (value > 0) - (value < 0); }

bool Same(const double* a, const double* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

int Orientation(const SpaceTriangle& t, const double* point) {
  return Sign(Orient3d(t.corner[0], t.corner[1], t.corner[2], point));
}

// A plane of two coordinate axes onto which a triangle projects with area:
// the projection maps the triangle's plane one to one, so incidences among
// points of that plane are decided there in two dimensions.
struct Flat {
  int u, v;
  void Project(const double* point, double out[2]) const {
    out[0] = point[u];
    out[1] = point[v];
  }
};

double ProjectedArea(const SpaceTriangle& t, int u, int v) {
  const double a[2] = {t.corner[0][u], t.corner[0][v]}, b[2] = {t.corner[1][u], t.corner[1][v]},
               c[2] = {t.corner[2][u], t.corner[2][v]};
  return Orient2d(a, b, c);
}

// The coordinate plane where the triangle's projection is largest (any with
// area would do; the largest is the best conditioned for the filter).
Flat FlatOf(const SpaceTriangle& t) {
  const Flat flats[3] = {{0, 1}, {1, 2}, {2, 0}};
  Flat best = flats[0];
  double largest = -1;
  for (const Flat& flat : flats) {
    const double area = std::fabs(ProjectedArea(t, flat.u, flat.v));
    if (area > largest) {
      largest = area;
      best = flat;
    }
  }
  return best;
}

int Orientation2d(const double a[2], const double b[2], const double c[2]) { return Sign(Orient2d(a, b, c)); }

// c, known to be on the line through a and b, lies between them.
bool Between(const double a[2], const double b[2], const double c[2]) {
  for (int k = 0; k < 2; ++k) {
    if (c[k] < std::fmin(a[k], b[k]) || c[k] > std::fmax(a[k], b[k])) return false;
  }
  return true;
}

// The closed segments ab and cd meet.
bool SegmentsMeet(const double a[2], const double b[2], const double c[2], const double d[2]) {
  const int abc = Orientation2d(a, b, c), abd = Orientation2d(a, b, d);
  const int cda = Orientation2d(c, d, a), cdb = Orientation2d(c, d, b);
  if (abc == 0 && Between(a, b, c)) return true;
  if (abd == 0 && Between(a, b, d)) return true;
  if (cda == 0 && Between(c, d, a)) return true;
  if (cdb == 0 && Between(c, d, b)) return true;
  return abc * abd < 0 && cda * cdb < 0;
}

// p lies in the closed triangle abc (which has area): not strictly outside any side.
bool InTriangle(const double p[2], const double a[2], const double b[2], const double c[2]) {
  const int ab = Orientation2d(a, b, p), bc = Orientation2d(b, c, p), ca = Orientation2d(c, a, p);
  return !((ab < 0 || bc < 0 || ca < 0) && (ab > 0 || bc > 0 || ca > 0));
}

// The closed segment s0 s1 meets the closed triangle t.
bool SegmentMeetsTriangle(const double* s0, const double* s1, const SpaceTriangle& t) {
  const int o0 = Orientation(t, s0), o1 = Orientation(t, s1);
  if (o0 == o1 && o0 != 0) return false;  // both strictly on one side of the plane
  if (o0 == 0 && o1 == 0) {
    const Flat flat = FlatOf(t);
    double a[2], b[2], c[2], p[2], q[2];
    flat.Project(t.corner[0], a);
    flat.Project(t.corner[1], b);
    flat.Project(t.corner[2], c);
    flat.Project(s0, p);
    flat.Project(s1, q);
    return InTriangle(p, a, b, c) || InTriangle(q, a, b, c) || SegmentsMeet(p, q, a, b) ||
           SegmentsMeet(p, q, b, c) || SegmentsMeet(p, q, c, a);
  }
  // The segment reaches the plane at one point; the line through it passes
  // through the closed triangle when it turns around no two sides in
  // opposite senses.
  int turns[3];
  for (int k = 0; k < 3; ++k) turns[k] = Sign(Orient3d(s0, s1, t.corner[k], t.corner[(k + 1) % 3]));
  const bool negative = turns[0] < 0 || turns[1] < 0 || turns[2] < 0;
  const bool positive = turns[0] > 0 || turns[1] > 0 || turns[2] > 0;
  return !(negative && positive);
}

// All corners of q that are not shared lie strictly on one side of p's plane:
// q meets that plane only at shared corners.
bool ApartFromPlane(const SpaceTriangle& p, const SpaceTriangle& q, const bool qShared[3]) {
  int side = 0;
  for (int k = 0; k < 3; ++k) {
    if (qShared[k]) continue;
    const int o = Orientation(p, q.corner[k]);
    if (o == 0 || (side != 0 && o != side)) return false;
    side = o;
  }
  return true;
}

// Which corners of p and q lie at the same place; returns how many pairs do.
int SharedCorners(const SpaceTriangle& p, const SpaceTriangle& q, bool pShared[3], bool qShared[3]) {
  int shared = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (Same(p.corner[i], q.corner[j])) {
        pShared[i] = qShared[j] = true;
        ++shared;
      }
    }
  }
  return shared;
}

// The box of t's side opposite a corner meets the box of `other`.
bool OppositeSideNear(const SpaceTriangle& t, int corner, const SpaceTriangle& other) {
  const double* a = t.corner[(corner + 1) % 3];
  const double* b = t.corner[(corner + 2) % 3];
  for (int k = 0; k < 3; ++k) {
    const double lo = std::fmin(other.corner[0][k], std::fmin(other.corner[1][k], other.corner[2][k]));
    const double hi = std::fmax(other.corner[0][k], std::fmax(other.corner[1][k], other.corner[2][k]));
    if (std::fmax(a[k], b[k]) < lo || std::fmin(a[k], b[k]) > hi) return false;
  }
  return true;
}

}  // namespace

bool IsDegenerate(const SpaceTriangle& t) {
  return ProjectedArea(t, 0, 1) == 0 && ProjectedArea(t, 1, 2) == 0 && ProjectedArea(t, 2, 0) == 0;
}

bool TrianglesMayCross(const SpaceTriangle& p, const SpaceTriangle& q) {
  bool pShared[3] = {false, false, false}, qShared[3] = {false, false, false};
  const int shared = SharedCorners(p, q, pShared, qShared);
  if (shared == 3) return false;
  if (shared != 1) return true;
  // Whatever else two triangles sharing one corner have in common reaches
  // the side of one of them opposite that corner (see TrianglesCross).
  const int pCorner = pShared[0] ? 0 : pShared[1] ? 1 : 2, qCorner = qShared[0] ? 0 : qShared[1] ? 1 : 2;
  return OppositeSideNear(p, pCorner, q) || OppositeSideNear(q, qCorner, p);
}

bool TrianglesCross(const SpaceTriangle& p, const SpaceTriangle& q) {
  bool pShared[3] = {false, false, false}, qShared[3] = {false, false, false};
  const int shared = SharedCorners(p, q, pShared, qShared);
  // The same triangle twice is a duplicate, which the check counts as such
  // and the clean-up removes: it is not counted again as a crossing.
  if (shared == 3) return false;
  // The triangles can only meet where each reaches the other's plane.
  if (ApartFromPlane(p, q, qShared) || ApartFromPlane(q, p, pShared)) return false;
  int pFree = 0, qFree = 0;  // a corner that is not shared (the first one)
  while (pShared[pFree]) ++pFree;
  while (qShared[qFree]) ++qFree;
  if (shared == 2) {
    // Sharing a side: off one plane they meet only along it; in one plane they
    // overlap when both lie on the same side of it.
    if (Orientation(p, q.corner[qFree]) != 0) return false;
    const Flat flat = FlatOf(p);
    double a[2], b[2], pThird[2], qThird[2];
    flat.Project(p.corner[(pFree + 1) % 3], a);
    flat.Project(p.corner[(pFree + 2) % 3], b);
    flat.Project(p.corner[pFree], pThird);
    flat.Project(q.corner[qFree], qThird);
    return Orientation2d(a, b, pThird) == Orientation2d(a, b, qThird);
  }
  if (shared == 1) {
    // Sharing a corner: whatever else they have in common reaches the side
    // of one of them opposite that corner (the end of the common part that is
    // not the corner lies on such a side).
    const int pCorner = pShared[0] ? 0 : pShared[1] ? 1 : 2, qCorner = qShared[0] ? 0 : qShared[1] ? 1 : 2;
    return SegmentMeetsTriangle(p.corner[(pCorner + 1) % 3], p.corner[(pCorner + 2) % 3], q) ||
           SegmentMeetsTriangle(q.corner[(qCorner + 1) % 3], q.corner[(qCorner + 2) % 3], p);
  }
  // Nothing shared: two triangles meet exactly when a side of one meets the other.
  for (int k = 0; k < 3; ++k) {
    if (SegmentMeetsTriangle(p.corner[k], p.corner[(k + 1) % 3], q)) return true;
    if (SegmentMeetsTriangle(q.corner[k], q.corner[(k + 1) % 3], p)) return true;
  }
  return false;
}

}  // namespace ketmo
