#pragma once

#include <cstdint>

#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"

// VRML 2.0 IndexedFaceSet, read line by line in the layout the VRML writer
// produces: one point per line after a line that begins with "point", one face
// per line after a line that begins with "coordIndex", each block closed by a
// line that begins with "]" or "}". Everything else is ignored. A face line is
// read whole however long it is; a face of five or more corners becomes
// triangles (polygon_faces.h), and a face line of fewer than three corners is
// skipped and counted in `skippedFaces`.
// The file must begin with the VRML 2.0 header ("#VRML V2.0", after an
// optional byte-order mark) and hold at least one point or coordIndex block.
// 0 loaded; 1 failure, with the model empty (`fault`, when given, says why);
// kReadCancelled when the observer stopped the read, with the model empty.
enum class VrmlFault { kNone, kNotVrml, kNoMesh, kMalformed };
int ReadVrml(const char* path, MeshModel& model, ReadObserver* observer = nullptr, VrmlFault* fault = nullptr,
             int64_t* skippedFaces = nullptr);
// The same from a file already open (a stream already read into memory).
namespace ketmo {
class ReadOnlyFile;
}
int ReadVrml(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, VrmlFault* fault,
             int64_t* skippedFaces = nullptr);
