#pragma once

#include <cstdio>
#include <string>

namespace ketmo {

// Writes a file so that a failed save never destroys the file that was there:
// the data goes to a temporary file beside the target, which replaces the target
// only when every write and the close succeeded.
//
// A symbolic link is followed: the file it points to is the one replaced, and
// the link stays. The replacement keeps the owner, group and permission bits of
// the old file as far as the process may set them. A hard link cannot be kept
// by a rename: the other names go on showing the old content.
//
// An existing file that may not be written is refused, even when its folder
// would let a new file take its place. A target that is not a regular file (a
// device, a pipe) is written in place, since it cannot be replaced by renaming.
// An existing, writable file in a folder that refuses new files, or a sticky
// folder that refuses the rename, is written in place as the last step: the
// data is first gathered in an unnamed file in the temporary folder when there
// is room, so a failure while writing still leaves the old file as it was.
class SafeFileWriter {
 public:
  explicit SafeFileWriter(const char* targetPath);
  ~SafeFileWriter();  // abandons an uncommitted file
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Opens the stream to write to; false when it cannot be created or the
  // target may not be written.
  bool Open();
  FILE* Stream() const { return m_stream; }
  // Writes a block; false (and remembered) when not every byte was written.
  bool Write(const void* data, size_t size);
  // Flushes, closes and puts the file in place; false when anything failed,
  // in which case the target is left as it was (unless it was being written
  // in place).
  bool Commit();
  // Closes and removes the temporary file, leaving the target untouched.
  void Abandon();

 private:
  enum class Mode {
    kReplace,  // a temporary file beside the target, renamed over it
    kStaged,   // an unnamed file elsewhere, copied into the target on commit
    kInPlace,  // the target itself
  };

  bool OpenTarget(int& fd);
  bool CopyIntoTarget(int source);

  std::string m_requested;
  std::string m_target;    // symbolic links resolved
  std::string m_tempPath;  // the temporary file beside the target, if any
  int m_staging = -1;      // the unnamed file of kStaged
  Mode m_mode = Mode::kReplace;
  FILE* m_stream = nullptr;
  bool m_failed = false;
};

}  // namespace ketmo
