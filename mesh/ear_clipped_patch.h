#pragma once

#include <vector>

#include "mesh/polygon_patch.h"

namespace ketmo {

// Triangulates a long rim by clipping ears in its best-fit plane, the best
// shaped ear first, with a grid over the projected corners so that each ear
// test looks at the corners near it only: about O(n log n) for a rim whose
// corners spread evenly. When the projection is a simple polygon no triangle
// crosses another or the rim there; otherwise (a rim that folds over in the
// plane) it still closes the rim, with ears tested less strictly. Ears whose
// new edge would repeat an edge of the mesh come last. Appends n - 2 triangles
// that go round against the rim.
void EarClippedPatch(const HoleRim& rim, std::vector<PatchTriangle>& triangles);

}  // namespace ketmo
