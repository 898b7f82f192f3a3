#pragma once

#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"

// OFF files: a first line OFF (or COFF, NOFF, CNOFF, STOFF and the like, whose
// normals, colours and texture coordinates are not used), the counts of
// vertices, faces and edges on that line or the next, then one vertex per line
// (x y z and whatever follows) and one face per line (n i0 ... i(n-1), colour
// values after them ignored). # starts a comment to the end of its line; blank
// lines are skipped. Nodes are the vertices in file order; faces of three and
// four corners are elements as they are, larger faces are cut into triangles,
// faces of fewer than three corners are skipped and counted in the report.
// A coordinate, a corner count or an index that is not wholly a number
// (IsNumberText; an integer for the last two) makes the file unreadable, the
// problem naming its line.
// 4OFF (four dimensions), nOFF (any number) and binary OFF are refused.
// 0 loaded; 1 failure, the model empty and `report->problem` saying why;
// kReadCancelled when the observer stopped the read, with the model empty.
int ReadOff(const char* path, MeshModel& model, ReadObserver* observer = nullptr, MeshReadReport* report = nullptr);
// The same from a file already open (a stream already read into memory).
namespace ketmo {
class ReadOnlyFile;
}
int ReadOff(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report);
