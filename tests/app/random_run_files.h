#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir;

// A file the randomized run opens, with what opening it must give: the
// counts of a readable mesh, or a refusal that keeps the work area as it was.
struct RunFile {
  std::string path;
  bool readable;
  int32_t nodes = 0;
  int32_t elements = 0;
};

// Writes readable and broken files into the folder: meshes in ASCII and
// binary STL and in VRML, a binary STL cut short, garbage, empty files, a
// VRML face block that never closes, a mesh under a wrong extension and a name that does not exist; the samples
// when they are present.
std::vector<RunFile> MakeRunFiles(const TempDir& folder, const std::string& samplesFolder);

// The counts that reading the file gives, for files written during the run:
// false when it cannot be read.
bool ReadCounts(const std::string& path, int32_t& nodes, int32_t& elements);
