#pragma once

#include "mesh/mesh_model.h"

// Binary STL: an 80-byte header that does not begin with "solid" (so that no
// reader takes the file for ASCII), the facet count, then per facet the normal
// and the three corners as 32-bit floats and a zero attribute word, all little
// endian. A quadrilateral becomes the facets (c0, c1, c2) and (c0, c2, c3) with
// the normals WriteStlAscii gives them. The format holds floats only: every
// coordinate is rounded to the nearest float.
// 0 when the file was written; 1 when it could not be created or any write or
// the close failed (errno tells why), and then the old file is left as it was.
int WriteStlBinary(const char* path, const MeshModel& model);
