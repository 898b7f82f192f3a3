#pragma once

#include <cstdint>

#include "mesh/mesh_model.h"

namespace ketmo {

// Places in lexicographic order (x, then y, then z), a coordinate that is not
// a number after all others: an order of the shape alone, which neither the
// order of the nodes nor that of the elements in the file changes.
bool LessPlace(const MeshNode& a, const MeshNode& b);

// The unit normal of an element (Newell's, so that a bent quadrilateral has
// one too), zero when it has none. Summed from the corner at the least place,
// so that the corner a file starts the element at does not change it by a
// rounding.
Vector3 ElementNormal(const MeshModel& model, int32_t element);

}  // namespace ketmo
