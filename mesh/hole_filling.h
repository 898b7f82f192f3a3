#pragma once

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

// Closing the holes of a mesh. A hole is a loop of open edges (edges with one
// side, as the mesh check counts them), walked on welded positions; holes
// that touch at a position are closed apart. The patch of each hole faces as
// the elements around it, so that a consistently oriented shell stays so.

struct HoleFillOptions {
  int64_t maxHoleEdges = 10000;  // loops with more edges are left alone and counted
};

struct HoleFillResult {
  int64_t holes = 0;     // loops of open edges found
  int64_t filled = 0;    // of those, closed
  int64_t tooLarge = 0;  // left alone: more edges than maxHoleEdges
  // Left alone for another reason: a run of open sides that closes no loop
  // (elements facing opposite ways along it, a non-manifold rim), a corner
  // that is not a finite number.
  int64_t unfilled = 0;
  std::vector<MeshElement> triangles;  // the new elements (cornerCount 3), to be appended after the model's elements
};

// Finds every hole (a closed loop of open edges) and triangulates it. Never changes the model. The new
// triangles use existing node indices only (no new nodes). 0 on success; 1 when memory ran out (after ReportOutOfMemory()).
int FillHoles(const MeshModel& model, const HoleFillOptions& options, HoleFillResult& result);
