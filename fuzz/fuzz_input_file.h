#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ketmo::fuzz {

// The readers take a path, so every input is written to a file first. One file in
// memory is reused for all inputs: creating a file per input costs more than
// reading most of them.
class FuzzInputFile {
 public:
  FuzzInputFile();
  ~FuzzInputFile();
  FuzzInputFile(const FuzzInputFile&) = delete;
  FuzzInputFile& operator=(const FuzzInputFile&) = delete;

  // Makes the file hold exactly these bytes; false when it could not be written.
  bool Replace(const uint8_t* data, size_t size);
  const char* Path() const { return m_path.c_str(); }

 private:
  int m_fd = -1;
  std::string m_path;
};

// A path for a file the writers may create (they write beside it and rename),
// in memory where possible and unique to this process; `extension` includes the dot.
std::string ScratchPath(const char* extension);

}  // namespace ketmo::fuzz
