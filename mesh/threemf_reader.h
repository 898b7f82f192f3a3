#pragma once

#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"

// 3MF packages: the model part that the package relationships name (or
// 3D/3dmodel.model), and the model parts its components name through the
// production extension's p:path. Every build item is placed with its
// transform, and so is every component inside it: each placed instance adds
// its own nodes. Triangles only; materials, colours, thumbnails, metadata and
// other extensions are passed over. The model's unit becomes the mesh's
// unit, and its name goes to report->unit ("millimeter" when the file names
// none).
// 0 loaded; 1 failure, with the model empty and report->problem saying why;
// kReadCancelled when the observer stopped the read, with the model empty.
int Read3mf(const char* path, MeshModel& model, ReadObserver* observer = nullptr, MeshReadReport* report = nullptr);
// The same from a file already open (a stream already read into memory).
namespace ketmo {
class ReadOnlyFile;
}
int Read3mf(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report);
