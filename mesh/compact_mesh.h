#pragma once

#include "mesh/mesh_model.h"

namespace ketmo {

// Gives the model one node per position: nodes at exactly equal coordinates
// become one, and nodes no element uses go. The elements are put in a spatial
// order first (see OrderedMesh), and the nodes are numbered in the order the
// elements first use them, so that what lies close together is stored close
// together. The shape is unchanged: every element keeps its corners' coordinates
// and their order. A mesh stored as separate facets (STL) needs a sixth of
// the node storage afterwards, and every later check and repair step finds it
// tidy. A coordinate that is not a number equals nothing: such a corner
// keeps a node of its own. The bounds are left as they were.
// 0 on success; 1 when memory ran out (after ReportOutOfMemory()): the model
// then keeps its nodes, its elements perhaps in the spatial order.
int CompactMesh(MeshModel& model);

}  // namespace ketmo
