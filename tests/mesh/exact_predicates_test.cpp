// The exact orientation tests on inputs whose sign is known by construction:
// points exactly on a line or plane, moved off it by one ulp, and the classic
// grid where the plain determinant's sign is wrong.
#include "mesh/exact_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

using ketmo::Orient2d;
using ketmo::Orient3d;

int Sign(double value) { return (value > 0) - (value < 0); }
int Sign(int64_t value) { return (value > 0) - (value < 0); }

// The determinants in plain floating point, as a naive implementation has them.
double NaiveOrient2d(const double a[2], const double b[2], const double c[2]) {
  return (a[0] - c[0]) * (b[1] - c[1]) - (a[1] - c[1]) * (b[0] - c[0]);
}
double NaiveOrient3d(const double a[3], const double b[3], const double c[3], const double d[3]) {
  const double adx = a[0] - d[0], ady = a[1] - d[1], adz = a[2] - d[2];
  const double bdx = b[0] - d[0], bdy = b[1] - d[1], bdz = b[2] - d[2];
  const double cdx = c[0] - d[0], cdy = c[1] - d[1], cdz = c[2] - d[2];
  return adx * (bdy * cdz - bdz * cdy) - ady * (bdx * cdz - bdz * cdx) + adz * (bdx * cdy - bdy * cdx);
}

// Points p near (0.5, 0.5), one ulp apart, against the line through (12, 12)
// and (24, 24): the determinant is 12 (p.y - p.x) exactly.
TEST(ExactPredicates, Orient2dIsRightWhereTheNaiveDeterminantIsWrong) {
  const double q[2] = {12, 12}, r[2] = {24, 24};
  int naiveWrong = 0;
  double x = 0.5;
  for (int i = 0; i < 64; ++i, x = std::nextafter(x, 1.0)) {
    double y = 0.5;
    for (int j = 0; j < 64; ++j, y = std::nextafter(y, 1.0)) {
      const double p[2] = {x, y};
      const int expected = Sign(y - x);
      ASSERT_EQ(Sign(Orient2d(p, q, r)), expected) << i << " " << j;
      naiveWrong += Sign(NaiveOrient2d(p, q, r)) != expected;
    }
  }
  EXPECT_GT(naiveWrong, 0) << "the grid no longer exercises the exact stage";
}

// The same in space: a, b, c in the plane y = z, d near (0.5, 0.5, 0.5); the
// determinant is 216 (d.z - d.y) exactly.
TEST(ExactPredicates, Orient3dIsRightWhereTheNaiveDeterminantIsWrong) {
  const double a[3] = {12, 12, 12}, b[3] = {24, 24, 24}, c[3] = {36, 18, 18};
  int naiveWrong = 0;
  double y = 0.5;
  for (int i = 0; i < 64; ++i, y = std::nextafter(y, 1.0)) {
    double z = 0.5;
    for (int j = 0; j < 64; ++j, z = std::nextafter(z, 1.0)) {
      const double d[3] = {0.5, y, z};
      const int expected = Sign(z - y);
      ASSERT_EQ(Sign(Orient3d(a, b, c, d)), expected) << i << " " << j;
      naiveWrong += Sign(NaiveOrient3d(a, b, c, d)) != expected;
    }
  }
  EXPECT_GT(naiveWrong, 0) << "the grid no longer exercises the exact stage";
}

// Random small integers scaled by a power of two are exact, so are points
// built from them on a line; moving one point by an ulp along axis k changes
// twice the area by ulp times a known integer.
TEST(ExactPredicates, Orient2dSignsOfPointsMovedOffALineByOneUlp) {
  std::mt19937_64 random(2024);
  std::uniform_int_distribution<int64_t> coordinate(-(1 << 20), 1 << 20), step(-16, 16), scale(-30, 30);
  for (int round = 0; round < 20000; ++round) {
    const int64_t ax = coordinate(random), ay = coordinate(random), ux = step(random), uy = step(random);
    const int64_t s = step(random), t = step(random);
    const double unit = std::ldexp(1.0, int(scale(random)));
    const double a[2] = {double(ax) * unit, double(ay) * unit};
    const double b[2] = {double(ax + s * ux) * unit, double(ay + s * uy) * unit};
    double c[2] = {double(ax + t * ux) * unit, double(ay + t * uy) * unit};
    ASSERT_EQ(Sign(Orient2d(a, b, c)), 0);
    const int axis = int(random() & 1);
    const bool up = random() & 1;
    c[axis] = std::nextafter(c[axis], up ? INFINITY : -INFINITY);
    // cross(b - a, e_x) = -(b.y - a.y), cross(b - a, e_y) = b.x - a.x.
    const int64_t factor = axis == 0 ? -s * uy : s * ux;
    const int expected = (up ? 1 : -1) * Sign(factor);
    ASSERT_EQ(Sign(Orient2d(a, b, c)), expected) << round;
    // An odd permutation turns the sign, an even one keeps it.
    ASSERT_EQ(Sign(Orient2d(b, a, c)), -expected) << round;
    ASSERT_EQ(Sign(Orient2d(c, a, b)), expected) << round;
  }
}

// Orient3d(a, b, c, d) is -n . (d - a) with n = (b - a) x (c - a): moving d
// off the plane by an ulp along axis k gives the sign of -n_k.
TEST(ExactPredicates, Orient3dSignsOfPointsMovedOffAPlaneByOneUlp) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int64_t> coordinate(-(1 << 20), 1 << 20), step(-16, 16), scale(-30, 30);
  for (int round = 0; round < 20000; ++round) {
    const int64_t p[3] = {coordinate(random), coordinate(random), coordinate(random)};
    const int64_t u[3] = {step(random), step(random), step(random)};
    const int64_t v[3] = {step(random), step(random), step(random)};
    const int64_t n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) continue;
    const int64_t s = step(random), t = step(random);
    const double unit = std::ldexp(1.0, int(scale(random)));
    double a[3], b[3], c[3], d[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = double(p[k]) * unit;
      b[k] = double(p[k] + u[k]) * unit;
      c[k] = double(p[k] + v[k]) * unit;
      d[k] = double(p[k] + s * u[k] + t * v[k]) * unit;
    }
    ASSERT_EQ(Sign(Orient3d(a, b, c, d)), 0) << round;
    const int axis = int(random() % 3);
    const bool up = random() & 1;
    d[axis] = std::nextafter(d[axis], up ? INFINITY : -INFINITY);
    const int expected = -(up ? 1 : -1) * Sign(n[axis]);
    ASSERT_EQ(Sign(Orient3d(a, b, c, d)), expected) << round;
    ASSERT_EQ(Sign(Orient3d(b, a, c, d)), -expected) << round;
    ASSERT_EQ(Sign(Orient3d(d, a, b, c)), -expected) << round;  // an odd cycle of four
    ASSERT_EQ(Sign(Orient3d(b, c, a, d)), expected) << round;
  }
}

}  // namespace
