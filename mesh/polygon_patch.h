#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mesh/mesh_model.h"

namespace ketmo {

// A hole's rim as the triangulation sees it: corner i at points[i], and the
// rim edge from corner i to corner i + 1 (the last to the first) on an
// element whose unit normal is rimNormals[i] (zero where it has none). The
// points are best moved near the origin and scaled to about unit size.
struct HoleRim {
  std::vector<Vector3> points;
  std::vector<Vector3> rimNormals;
  // Whether two corners that do not follow each other on the rim are joined
  // by an edge of the mesh already: a patch edge between them would fold.
  std::function<bool(int32_t, int32_t)> joined;
};

// A patch triangle by the rim's corner numbers, its corners going round
// against the rim's order: its edge on the rim runs opposite to the rim
// element's side, so the patch faces as the elements around it.
struct PatchTriangle {
  int32_t a, b, c;
};

// The minimum-weight triangulation of the rim (Barequet and Sharir; weights
// as in Liepa, "Filling holes in meshes", 2003): dynamic programming over the
// rim's chords, O(n^3) time and O(n^2) memory. A triangulation is weighed by
// the edges it repeats from the mesh (folds), then by its largest dihedral
// angle between neighbouring triangles (the rim elements included), then by
// its area. Appends n - 2 triangles. Meant for rims up to about 100 corners.
void MinimumWeightPatch(const HoleRim& rim, std::vector<PatchTriangle>& triangles);

}  // namespace ketmo
