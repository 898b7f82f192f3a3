#pragma once

#include <cstdint>
#include <string>

// What a reader says about a file beyond its mesh: what it skipped, what the
// file declares, and, when it cannot be read, why.
struct MeshReadReport {
  // Faces of fewer than three corners, which give no element.
  int64_t skippedFaces = 0;
  // The unit the file declares its coordinates in (3MF's "millimeter" and so
  // on); empty when it declares none.
  std::string unit;
  // Why a file cannot be read, as one English phrase for the command line's
  // message ("line 12: face index 0"); empty when it reads, or when the
  // reader has nothing more to say than that it is not a file of its format.
  std::string problem;
};
