#pragma once

#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"

// PLY files (version 1.0), ASCII or binary of either byte order. The nodes are
// the vertex element's x, y and z, of any type, in file order; the elements
// come from the face element's vertex_indices (or vertex_index) list: faces of
// three and four corners as they are, larger faces cut into triangles, faces of
// fewer than three corners skipped and counted in the report. Every other
// property and element is passed over, wherever it stands (and named in the
// report's passedOver). In ASCII files each record is one line, and a
// coordinate, an index or a list count that is not wholly a number
// (IsNumberText; an integer for the last two) makes the file unreadable, the
// problem naming its line.
// 0 loaded; 1 failure, the model empty and `report->problem` saying why;
// kReadCancelled when the observer stopped the read, with the model empty.
int ReadPly(const char* path, MeshModel& model, ReadObserver* observer = nullptr, MeshReadReport* report = nullptr);
// The same from a file already open (a stream already read into memory).
namespace ketmo {
class ReadOnlyFile;
}
int ReadPly(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report);
