#pragma once

#include <string>
#include <vector>

#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"

namespace ketmo {

class ReadOnlyFile;

// The mesh file formats and everything that chooses among them: the endings
// that name each, its MIME type, how its first bytes look, its reader and its
// writer. The command line, Open, drag and drop and Save data all ask here,
// so that they never disagree about a file.
struct MeshFormat {
  using Reader = int (*)(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report);
  using Writer = int (*)(const char* path, const MeshModel& model);
  using Recogniser = bool (*)(const char* start, size_t length);

  const char* name;             // "STL", as messages and file types name it
  std::vector<const char*> endings;  // lower case, dot included; the first is the one written
  const char* mimeType;
  // Why a file of this format that the reader refused cannot be read, when
  // the reader says nothing more precise.
  const char* unreadable;
  Reader read;
  Writer write;            // null for a format only read
  // Whether a file's first bytes are this format's header; null for a format
  // with no mark (the first, STL, is the one taken when none is recognised).
  Recogniser recognise;
  // The format's binary form, where it has one besides the text that `write`
  // writes (binary STL).
  Writer writeBinary = nullptr;
};

// Every format, in the order the file dialogs list them; STL first.
const std::vector<MeshFormat>& MeshFormats();

// The format a name's ending names, whatever its letter case; null when none does.
const MeshFormat* FormatOfName(const std::string& path);

// The format of a file whose name says none, from its first bytes: the one
// whose header they begin with, STL when none.
const MeshFormat& FormatOfContent(const char* start, size_t length);

// Reads a mesh file by the format its name's ending names, or, for a name
// with none of the endings, by its content. `used`, when given, is set to
// the format it was read as. Results as the readers': 0, 1 (the model
// empty; `report->problem` may say why), kReadCancelled.
// The model's unit is the one the file declares (none for a format without
// units).
int ReadMeshFile(const char* path, MeshModel& model, ReadObserver* observer = nullptr,
                 MeshReadReport* report = nullptr, const MeshFormat** used = nullptr);

}  // namespace ketmo
