#pragma once

#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"

// STL files: ASCII first; a file that holds no ASCII facet is read as binary.
// Every facet gets three nodes of its own, in file order. Results: 0 loaded,
// 1 failure (the model is then empty), 2 (ASCII pass only) read it as binary,
// kReadCancelled when the observer stopped the read (the model is then empty).
// The report, when given, counts an ASCII facet that the input cuts off
// before its third vertex as a skipped face, and marks the colours of a
// binary file (a header that declares one, or a facet whose attribute word is
// not zero) as passed over.

int ReadStl(const char* path, MeshModel& model, ReadObserver* observer = nullptr, MeshReadReport* report = nullptr);
// The same from a file already open (a stream already read into memory).
namespace ketmo {
class ReadOnlyFile;
}
int ReadStl(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer,
            MeshReadReport* report = nullptr);
int ReadStlAscii(const char* path, MeshModel& model);
int ReadStlBinary(const char* path, MeshModel& model);
