#pragma once

#include "mesh/mesh_model.h"

// Wavefront OBJ: a comment naming the program, a "v x y z" line per node (all
// of them, in order) and an "f a b c" or "f a b c d" line per element with
// 1-based node numbers. Numbers are the shortest text that reads back to the
// identical double. Lines end in LF, as the other programs that write OBJ end
// them; readers take LF and CR LF alike.
// 0 when the file was written; 1 when it could not be created or any write or
// the close failed (errno tells why), and then the old file is left as it was.
int WriteObj(const char* path, const MeshModel& model);
