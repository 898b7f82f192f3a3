#pragma once

#include "mesh/mesh_model.h"

// Binary little-endian PLY: a header naming the program, the vertices' x y z as
// "float" when every coordinate of the mesh is exactly a float and as "double"
// otherwise, so that every coordinate reads back identical; the faces as
// "property list uchar int vertex_indices", triangles and quadrilaterals as
// they are. The header's lines end in LF, as PLY readers require.
// 0 when the file was written; 1 when it could not be created or any write or
// the close failed (errno tells why), and then the old file is left as it was.
int WritePly(const char* path, const MeshModel& model);
