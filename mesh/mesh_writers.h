#pragma once

#include "mesh/mesh_model.h"

// Writes the whole model in array order, lines ending in CR LF, numbers in
// "%.6e" form with three exponent digits where that text reads back to the
// identical double, otherwise the shortest text of that form that does
// (FormatExpRoundTrip). 0 when the file was written; 1 when it
// could not be created or any write or the close failed. The file is replaced
// only after everything succeeded, so a failed save leaves the old one.

// ASCII STL; a quadrilateral becomes the facets (c0, c1, c2) and (c0, c2, c3).
int WriteStlAscii(const char* path, const MeshModel& model);

// VRML 2.0 with one IndexedFaceSet, in the layout the VRML reader reads.
int WriteVrml(const char* path, const MeshModel& model);
