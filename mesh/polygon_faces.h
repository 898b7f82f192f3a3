#pragma once

#include <cstdint>

#include "mesh/mesh_model.h"

// The faces of the formats that allow more than four corners (OBJ, PLY, OFF,
// VRML) become the model's elements here: a triangle or a quadrilateral as it
// is, a face of five or more corners as triangles. A fan of triangles from its
// first corner covers a concave face wrongly (and outside its outline), so a
// larger face is cut into ears in its own plane instead.

namespace ketmo {

// Faces with more corners than this are cut as a fan: cutting ears takes time
// that grows with the square of the corners, which a hostile file would use
// to hang the reader.
inline constexpr int32_t kLargestEarCutFace = 2048;

// How many elements a face of `corners` corners becomes: none for fewer than
// three (such a face is skipped), one for three or four, corners - 2 above.
inline int64_t ElementsOfFace(int64_t corners) { return corners < 3 ? 0 : corners <= 4 ? 1 : corners - 2; }

// Writes the ElementsOfFace(count) elements of the face whose corners are the
// given node indices (all valid for `nodes`) into `out`. The triangles of a
// larger face keep its corners' order, so they face the way the face does,
// and cover exactly its outline when the outline is simple in its plane; for
// a face that is not (folded, crossing itself, all in a line) every triangle
// is still written, each of three of its corners.
void WriteFaceElements(const MeshNode* nodes, const int32_t* corners, int32_t count, MeshElement* out);

}  // namespace ketmo
