#pragma once

// A polygon's corner laid into the polygon's own plane, and the two tests that
// cutting ears needs there.

namespace ketmo {

struct PlanePoint {
  double x, y;
};

// Twice the signed area of the triangle a b c: positive when it turns left.
inline double Turn(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether p lies inside the triangle a b c, which turns left, or on its border.
inline bool InsideOrOn(const PlanePoint& p, const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
  return Turn(a, b, p) >= 0 && Turn(b, c, p) >= 0 && Turn(c, a, p) >= 0;
}

}  // namespace ketmo
