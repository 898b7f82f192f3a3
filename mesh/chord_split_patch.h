#pragma once

#include <cstddef>
#include <vector>

#include "mesh/polygon_patch.h"

namespace ketmo {

// Triangulates a long rim by cutting it along chords into pieces of at most
// `pieceCorners` corners, each then triangulated by MinimumWeightPatch (whose
// cost grows with the cube of a piece's corners). A
// chord is a neck: it joins two corners that are much nearer each other in
// space than along the rim (as straight across a long thin hole), and at both
// its corners it leaves into the hole: about along the surface there, inside
// the angle the rim makes seen along the surface's normal. Unlike a plane the
// rim is projected to, this holds for a hole that bends around a body.
// Chords are looked for among each corner's nearest corners only, so a rim of
// n corners takes about O(n log n). A longer piece without such a chord (a
// round hole) is triangulated by MinimumWeightPatch too up to
// `minimumWeightCorners` corners, and beyond clipped ear by ear in its plane
// (EarClippedPatch). Appends
// n - 2 triangles that go round against the rim.
void ChordSplitPatch(const HoleRim& rim, size_t pieceCorners, size_t minimumWeightCorners,
                     std::vector<PatchTriangle>& triangles);

}  // namespace ketmo
