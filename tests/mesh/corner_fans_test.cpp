// The facing of fans of elements round a corner where holes meet, read from
// their shape alone: a lone triangle in a hole faces as the elements round it
// or is turned over, and a sharp fold tells nothing.
#include "mesh/corner_fans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ketmo::CornerFan;

// A direction in the plane z = 0 at `degrees`, lifted by `rise`.
Vector3 At(double degrees, double rise = 0) {
  const double t = degrees * M_PI / 180;
  return {std::cos(t), std::sin(t), rise};
}

// A fan spanning counter-clockwise from `from` to `to` degrees, seen from +z,
// as a consistently oriented surface facing +z bounds it: its side leaving
// the corner at `from`, its side arriving at `to`. Turned over, the other way.
CornerFan Fan(double from, double to, bool turned = false) {
  return turned ? CornerFan{At(from), At(to)} : CornerFan{At(to), At(from)};
}

struct Case {
  std::string name;
  std::vector<CornerFan> fans;
  std::vector<int> expected;  // fans x fans
};

const Case kCases[] = {
    {"lone triangle facing as the rim", {Fan(0, 120), Fan(180, 240)}, {0, 1, 1, 0}},
    {"lone triangle turned over", {Fan(0, 120), Fan(180, 240, true)}, {0, -1, -1, 0}},
    {"a thin lone triangle", {Fan(0, 200), Fan(260, 285)}, {0, 1, 1, 0}},
    {"two lone triangles at one corner of the rim, one turned over",
     {Fan(0, 90), Fan(130, 190, true), Fan(240, 300)},
     {0, -1, 1, -1, 0, -1, 1, -1, 0}},
    // A lone quadrilateral and one of the rim's, at a corner of a flange
    // where the surface folds back by about 160 degrees (the sample pawn's,
    // at y = 6): either facing pairs the sides about as well.
    {"a sharp fold",
     {CornerFan{{0.24, 0, -2.44}, {1.47, 0, 0.29}}, CornerFan{{-0.71, 0, 2.34}, {1.15, 0.38, 0.23}}},
     {0, 0, 0, 0}},
    {"more fans than are read", {Fan(0, 40), Fan(70, 110), Fan(140, 180), Fan(210, 250), Fan(280, 320)},
     std::vector<int>(25, 0)},
};

TEST(FanFacings, ReadTheFacingOfFansFromTheirShape) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ketmo::FanFacings(c.fans), c.expected);
  }
}

}  // namespace
