#pragma once

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"
#include "mesh/mesh_topology.h"
#include "mesh/open_sides.h"

namespace ketmo {

// Which way each rim faces. A rim here is the run of open sides that one
// fan carries on round each position, its elements consistently oriented:
// the rim of a hole, or the outline of a lone element in it. Where two
// rims meet at positions, they face alike or one is turned over, and the
// walk must follow the turned one against its sides. The order in which
// they pass the positions they share tells it whatever the shape: a lone
// element facing as the elements round the hole passes its corners in the
// order opposite to the hole's rim, one turned over in the same order.
// That needs three shared positions; rims that share fewer are set against
// each other by their shape where they meet (FanFacings), where that shows
// plainly. Rims with neither stay alike, as the sides run (element normals
// tell nothing here: across a sharp fold of the surface neighbours face
// nearly opposite ways).
// Returns per slot of the index whether its rim faces the other way from the
// first rim it is set against (1) or not (0).
std::vector<uint8_t> RimFacings(const MeshModel& model, const MeshTopology& topology, const OpenSideIndex& index);

}  // namespace ketmo
