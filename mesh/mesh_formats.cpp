#include "mesh/mesh_formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "mesh/mesh_writers.h"
#include "mesh/obj_reader.h"
#include "mesh/obj_writer.h"
#include "mesh/off_writer.h"
#include "mesh/ply_writer.h"
#include "mesh/stl_binary_writer.h"
#include "mesh/threemf_reader.h"
#include "mesh/threemf_writer.h"
#include "mesh/off_reader.h"
#include "mesh/ply_reader.h"
#include "mesh/read_only_file.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"

namespace ketmo {

namespace {

// The bytes of a header after an optional UTF-8 byte-order mark.
bool BeginsWith(const char* start, size_t length, const char* header) {
  if (length >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0) {
    start += 3;
    length -= 3;
  }
  const size_t size = std::strlen(header);
  return length >= size && std::memcmp(start, header, size) == 0;
}

int ReadStlFormat(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  return ReadStl(file, model, observer, report);
}

int ReadVrmlFormat(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  VrmlFault fault = VrmlFault::kNone;
  const int result = ReadVrml(file, model, observer, &fault, report ? &report->skippedFaces : nullptr);
  if (result == 1 && fault == VrmlFault::kNoMesh && report) report->problem = "holds no mesh";
  return result;
}

int ReadObjFormat(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  return ReadObj(file, model, observer, report);
}

int ReadPlyFormat(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  return ReadPly(file, model, observer, report);
}

int ReadOffFormat(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  return ReadOff(file, model, observer, report);
}

// "ply" alone on the first line.
bool IsPly(const char* start, size_t length) {
  return BeginsWith(start, length, "ply\n") || BeginsWith(start, length, "ply\r\n");
}

// OFF and its variants (COFF, NOFF, CNOFF, STOFF...) as the first word.
bool IsOff(const char* start, size_t length) {
  size_t word = 0;
  while (word < length && std::isalnum(static_cast<unsigned char>(start[word]))) ++word;
  return word >= 3 && word <= 8 && std::memcmp(start + word - 3, "OFF", 3) == 0 &&
         (word == length || std::isspace(static_cast<unsigned char>(start[word])));
}

int Read3mfFormat(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  return Read3mf(file, model, observer, report);
}

// A zip archive's first local header: a 3MF package is one.
bool IsZip(const char* start, size_t length) { return length >= 4 && std::memcmp(start, "PK\x03\x04", 4) == 0; }

bool IsVrml(const char* start, size_t length) { return BeginsWith(start, length, "#VRML V2.0"); }

int WriteStlFormat(const char* path, const MeshModel& model) { return WriteStlAscii(path, model); }
int WriteVrmlFormat(const char* path, const MeshModel& model) { return WriteVrml(path, model); }

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The number of bytes the recognisers look at.
constexpr size_t kStartBytes = 64;

}  // namespace

const std::vector<MeshFormat>& MeshFormats() {
  static const std::vector<MeshFormat> formats = {
      {"STL", {".stl"}, "model/stl", "not an ASCII or binary STL file that Ketmo reads", &ReadStlFormat,
       &WriteStlFormat, nullptr, &WriteStlBinary},
      {"VRML", {".wrl"}, "model/vrml", "not a VRML 2.0 file that Ketmo reads", &ReadVrmlFormat, &WriteVrmlFormat,
       &IsVrml},
      // Nothing marks an OBJ file's start: a name without its ending is not read as one.
      {"OBJ", {".obj"}, "model/obj", "not an OBJ file that Ketmo reads", &ReadObjFormat, &WriteObj, nullptr},
      {"PLY", {".ply"}, "model/x-ply", "not a PLY file that Ketmo reads", &ReadPlyFormat, &WritePly, &IsPly},
      {"OFF", {".off"}, "model/x-off", "not an OFF file that Ketmo reads", &ReadOffFormat, &WriteOff, &IsOff},
      {"3MF", {".3mf"}, "model/3mf", "not a 3MF package that Ketmo reads", &Read3mfFormat, &Write3mf, &IsZip},
  };
  return formats;
}

const MeshFormat* FormatOfName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  const std::string ending = LowerCase(path.substr(dot));
  for (const MeshFormat& format : MeshFormats()) {
    for (const char* candidate : format.endings) {
      if (ending == candidate) return &format;
    }
  }
  return nullptr;
}

const MeshFormat& FormatOfContent(const char* start, size_t length) {
  for (const MeshFormat& format : MeshFormats()) {
    if (format.recognise && format.recognise(start, length)) return format;
  }
  return MeshFormats().front();  // STL, as a name without a known ending has always been read
}

int ReadMeshFile(const char* path, MeshModel& model, ReadObserver* observer, MeshReadReport* report,
                 const MeshFormat** used) {
  // Opened once: a stream is read into memory here, and its content is then
  // both what tells the format and what is read.
  const ReadOnlyFile file(path, observer);
  const MeshFormat* format = path ? FormatOfName(path) : nullptr;
  if (!format) {
    char start[kStartBytes] = {};
    const size_t length = file.IsOpen() ? size_t(std::min<uint64_t>(file.Size(), sizeof start)) : 0;
    if (length > 0 && !file.ReadAt(0, start, length)) return 1;
    format = &FormatOfContent(start, length);
  }
  if (used) *used = format;
  if (!file.IsOpen()) return file.FailureResult();
  MeshReadReport unused;
  // Only a format that declares a unit gives the mesh one.
  model.unit = LengthUnit::kNone;
  return format->read(file, model, observer, report ? report : &unused);
}

}  // namespace ketmo
