#pragma once

#include "mesh/mesh_model.h"

// A 3MF package as slicers open it: the content types, the package
// relationship to /3D/3dmodel.model, and that model in the mesh's unit
// (millimetres for a mesh without one), its coordinates as they are, with one
// object of type "model" holding the mesh and one build item placing it. A
// quadrilateral becomes the triangles (c0, c1, c2) and (c0, c2, c3), as in
// the STL files. Coordinates are the shortest text that reads back to the
// identical double. Every part is deflate-compressed.
// 0 when the file was written; 1 when it could not be created or any write or
// the close failed (errno tells why), and then the old file is left as it was.
int Write3mf(const char* path, const MeshModel& model);
