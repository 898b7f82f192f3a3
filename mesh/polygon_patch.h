#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
  // Whether three corners lie exactly on one line (decided on their own
  // coordinates, which moving and scaling the points may round): a patch
  // triangle there would have no area and lie over the rim.
  std::function<bool(int32_t, int32_t, int32_t)> flat;
};

// A patch triangle by the rim's corner numbers, its corners going round
// against the rim's order: its edge on the rim runs opposite to the rim
// element's side, so the patch faces as the elements around it.
struct PatchTriangle {
  int32_t a, b, c;
};

// The minimum-weight triangulation of the rim (Barequet and Sharir; weights
// as in Liepa, "Filling holes in meshes", 2003). A triangulation is weighed,
// in this order, by its defects (edges it repeats from the mesh, triangles
// without area), by its largest bend between neighbouring triangles (the rim
// elements included), then by its area. Exact for that order: the bend
// across a chord depends on the triangles on both its sides, so the dynamic
// programme keeps every chord's best part for each triangle on its other
// side (O(n^4) at most, far less in practice), first for the defects and the
// bend, then for the least area among the parts that bend no more. Equal
// weights are told apart by the corner numbers alone, so that a rim numbered
// alike gets the same patch. Appends n - 2 triangles. Meant for rims up to
// about 100 corners. A patcher keeps its tables (about 80 bytes for each of
// the n^3 / 6 triangles a rim allows) from rim to rim, so that one filling
// many holes takes their memory once.
class MinimumWeightPatcher {
 public:
  MinimumWeightPatcher();
  ~MinimumWeightPatcher();
  void Patch(const HoleRim& rim, std::vector<PatchTriangle>& triangles);

  struct Tables;  // the triangulation's own

 private:
  std::unique_ptr<Tables> m_tables;
};

// The same for one rim.
void MinimumWeightPatch(const HoleRim& rim, std::vector<PatchTriangle>& triangles);

}  // namespace ketmo
