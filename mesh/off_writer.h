#pragma once

#include "mesh/mesh_model.h"

// OFF: the line "OFF", the counts "nodes elements 0", an "x y z" line per node
// and a "3 a b c" or "4 a b c d" line per element with 0-based node numbers.
// Numbers are the shortest text that reads back to the identical double. Lines
// end in LF, as the other programs that write OFF end them.
// 0 when the file was written; 1 when it could not be created or any write or
// the close failed (errno tells why), and then the old file is left as it was.
int WriteOff(const char* path, const MeshModel& model);
