#pragma once

// Whether two triangles in space meet anywhere other than at the corners
// they share, decided with exact predicates so that touching and crossing are
// never confused by rounding.

namespace ketmo {

struct SpaceTriangle {
  double corner[3][3];  // three corners, x y z each
};

// No area: its three corners lie on one line (or two of them coincide).
bool IsDegenerate(const SpaceTriangle& t);

// Two triangles with area cross when their closed point sets meet anywhere
// other than at shared corners and along a shared side; corners are shared
// when their coordinates are exactly equal. So neighbours that only touch
// along a side or at a corner do not cross, and two coplanar triangles on the
// same side of a shared side do (they overlap). Two triangles at the same
// three places are a duplicate, not a crossing.
bool TrianglesCross(const SpaceTriangle& p, const SpaceTriangle& q);

// A quick look that settles, without the predicates, pairs that cannot
// cross: false for two triangles at the same three places, and for two that
// share exactly one corner while neither's side opposite it comes within the
// other's box (the slivers of a fan round one node); true when
// TrianglesCross has to decide.
bool TrianglesMayCross(const SpaceTriangle& p, const SpaceTriangle& q);

}  // namespace ketmo
