#pragma once

#include <cstdio>
#include <string>

namespace ketmo {

// Writes a file so that a failed save never destroys the file that was there:
// the data goes to a temporary file beside the target, which replaces the target
// only when every write and the close succeeded. A target that exists and is not
// a regular file (a device, a pipe) is written in place, since it cannot be
// replaced by renaming.
class SafeFileWriter {
 public:
  explicit SafeFileWriter(const char* targetPath);
  ~SafeFileWriter();  // abandons an uncommitted file
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Opens the stream to write to; false when it cannot be created.
  bool Open();
  FILE* Stream() const { return m_stream; }
  // Writes a block; false (and remembered) when not every byte was written.
  bool Write(const void* data, size_t size);
  // Flushes, closes and puts the file in place; false when anything failed,
  // in which case the target is left as it was.
  bool Commit();
  // Closes and removes the temporary file, leaving the target untouched.
  void Abandon();

 private:
  std::string m_target;
  std::string m_tempPath;  // empty when writing in place
  FILE* m_stream = nullptr;
  bool m_failed = false;
};

}  // namespace ketmo
