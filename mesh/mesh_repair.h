#pragma once

#include <cstdint>

#include "mesh/hole_filling.h"
#include "mesh/mesh_model.h"

// The whole repair of the command line, in the order that leaves each step
// the least to do: the clean-up (degenerate and duplicate elements go), the
// orientation (every shell consistent, closed ones facing outward), then the
// holes closed by new triangles, which face as their rims do, and the
// orientation once more for the shells that only the filling closed.
struct MeshRepairReport {
  int64_t degenerateRemoved = 0;
  int64_t duplicatesRemoved = 0;
  int64_t flipped = 0;  // of the elements kept, those that end up facing the other way
  HoleFillResult holes;  // its triangles are in the model once the repair is done
};

// Repairs the model in place. It first shares nodes at equal coordinates and
// puts the elements in a spatial order (CompactMesh): the repaired mesh comes
// out in that order, on one node per position. 0 on success; 1 when memory ran out (after the
// message): the model may then be partly repaired, and must be given up.
int RepairMesh(MeshModel& model, const HoleFillOptions& options, MeshRepairReport& report);
