#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mesh/mesh_model.h"
#include "mesh/read_report.h"

namespace ketmo {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUnreadable = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitUnwritable = 3;
inline constexpr int kExitDefects = 4;  // --check: the mesh was read and has a defect

// Reads by the rules of Open (the format the name's ending names, else the
// one the content shows); when it cannot, says why on standard error.
// `report`, when given, receives what the reader says of the file. A file
// that declares more than `mostElements` elements is refused before its mesh
// is read.
bool ReadMeshReporting(const std::string& path, MeshModel& model, MeshReadReport* report = nullptr,
                       uint64_t mostElements = UINT64_MAX);

// When writing `output` would write over `input` (the same file by any name),
// says so on standard error and gives the usage status; else success.
int RefuseWritingOverInput(const std::string& input, const std::string& output);

// The endings the writers take: ".stl, .wrl, ... or .3mf".
std::string WritableEndings();

// Says on standard error why `path` could not be written (errno `error`);
// the status of an unwritable output.
int ReportUnwritable(const std::string& path, int error);

// Says what is wrong with the command line and how it is used, on standard
// error; the usage status.
int ReportUsage(const std::string& message);

// Writes each IN as OUT by OUT's extension (".stl" ASCII STL, ".wrl" VRML);
// every pair is checked before any is read (an OUT that is its IN refused),
// and each is reported. The exit status of the first failure, else success.
int ConvertMeshes(const std::vector<std::pair<std::string, std::string>>& pairs, bool binary = false);

// Prints the counts, the bounds, the unit and the reading time of a file.
int PrintMeshInfo(const std::string& path);

// Checks a mesh for open, non-manifold and inconsistent edges, degenerate
// and duplicate elements, and prints what it found (as one JSON object with
// `json`). Success when the mesh is closed and consistent with no degenerate
// or duplicate element, kExitDefects when it has a defect.
int CheckMeshFile(const std::string& path, bool json);

// Repairs IN (the clean-up, the orientation, then holes of at most
// `maxHoleEdges` edges filled) and writes the result as OUT in the format of
// its ending; prints what was done and the check of the result (as one JSON
// object with `json`; binary STL for a .stl OUT with `binary`). Success when the result is sound, kExitDefects (the
// defects named on standard error) when some remain. IN is never written.
int RepairMeshFile(const std::string& input, const std::string& output, int64_t maxHoleEdges, bool json,
                   bool binary = false);

struct RenderRequest {
  std::string input;
  std::string output;
  int width = 800;
  int height = 600;
  int mode = 1;
  int face = 6;
  int wire = 5;
  int back = 0;
  // The mesh's bounding box fills the picture (within a margin) instead of
  // being drawn at the size a new work area shows it.
  bool fit = false;
  // A thumbnail: seen from a fixed oblique direction, on a transparent
  // background, written as PNG with an alpha channel.
  bool thumbnail = false;
  // A file that declares more elements is refused before its mesh is read.
  uint64_t mostElements = UINT64_MAX;
};

// What the thumbnailer takes at most, since a file manager runs it on every
// file it shows: the file's bytes, and the elements the file declares, which
// bound the mesh's memory (a few dozen bytes each) where the file's size does
// not (a 3MF build of components multiplies what the package holds).
struct ThumbnailLimits {
  uint64_t bytes = 200000000;
  uint64_t elements = 20000000;
};

// The file manager's thumbnail: the mesh fitted into a PNG of size x size
// pixels, faces only in the default colour, on a transparent background, seen
// from above at an angle. Refuses a regular file of more bytes than the limit
// before reading it, and a file that declares more elements than the limit
// before reading its mesh; writes nothing for a file it cannot read.
int WriteThumbnail(const std::string& input, const std::string& output, int size, const ThumbnailLimits& limits);

// Draws the mesh as a new work area's view shows it after Open, in a
// display-free OpenGL context, and writes the picture by the output's
// extension (".png", ".jpg", ".jpeg", ".bmp").
int RenderMesh(const RenderRequest& request);

}  // namespace ketmo
