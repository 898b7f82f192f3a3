#pragma once

#include <cmath>

#include "mesh/mesh_model.h"

// The few vector operations the geometric repairs share.
namespace ketmo {

inline Vector3 Minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Plus(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Scaled(const Vector3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }

// The unit vector along `a`, or the zero vector when it has no length or no
// finite one.
inline Vector3 Unit(const Vector3& a) {
  const double length = Length(a);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return Scaled(a, 1 / length);
}

}  // namespace ketmo
