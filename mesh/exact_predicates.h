#pragma once

// Orientation tests whose sign is always right, after Shewchuk's adaptive
// method ("Adaptive Precision Floating-Point Arithmetic and Fast Robust
// Geometric Predicates", 1997): the determinant is first evaluated in plain
// floating point together with a bound on its rounding error; only when the
// bound cannot settle the sign is it evaluated again in exact expansion
// arithmetic. The sign is exact as long as no product of coordinate
// differences overflows or underflows (coordinates of ordinary magnitude,
// finite); the magnitude is an approximation.

namespace ketmo {

// Positive when a, b, c run counter-clockwise, negative when clockwise, zero
// when they lie on one line. Approximately twice the signed area of the triangle.
double Orient2d(const double a[2], const double b[2], const double c[2]);

// Positive when d lies below the plane through a, b, c, seen from above such
// that a, b, c run counter-clockwise (the determinant of a - d, b - d, c - d);
// negative above; zero when the four points lie in one plane. Approximately
// six times the signed volume of the tetrahedron.
double Orient3d(const double a[3], const double b[3], const double c[3], const double d[3]);

}  // namespace ketmo
