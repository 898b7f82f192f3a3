#pragma once

#include <vector>

#include "mesh/mesh_model.h"

namespace ketmo {

// A fan of elements round a corner where holes meet, bounded by two open
// sides: the one arriving at the corner and the one leaving it, each given
// as the direction from the corner to its other end.
struct CornerFan {
  Vector3 into, from;
};

// Whether each two fans round one corner face alike (1) or one of them is
// turned over (-1), as their shape shows it; 0 where it does not show
// plainly. Round the corner, fans and gaps (the holes) take turns, and each
// gap lies between the sides of two fans: facing alike, an arriving side and
// a leaving one; one turned over, two arriving or two leaving sides. Of all
// the ways the sides can pair across gaps, the gaps' angles add up least for
// the true one (laid flat, by twice a fan's angle or more); where a way of
// the opposite facing comes within about 30 degrees of it, as at a sharp
// fold, the facing is not plain. At most four fans (more: all 0). Returns
// fans x fans entries, row by row.
std::vector<int> FanFacings(const std::vector<CornerFan>& fans);

}  // namespace ketmo
