#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/read_observer.h"

namespace ketmo {

// An open file descriptor for reading by offsets, closed with its owner. A
// regular file is read in place. A pipe, a FIFO, a character device or a
// socket has no size and cannot be read twice, so it is read to its end into
// an anonymous file in memory first, which the readers then read like any
// other: `cat part.stl | ketmo --info /dev/stdin` reads as part.stl does. A
// folder does not open.
class ReadOnlyFile {
 public:
  // `observer` may stop the copy of a stream (a FIFO may wait long for its
  // writer); it is asked with a share of 0, since a stream's end is unknown.
  explicit ReadOnlyFile(const char* path, ReadObserver* observer = nullptr);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  uint64_t Size() const { return m_size; }

  // What a reader returns when the file did not open: kReadCancelled when the
  // observer stopped the copy of a stream, the out-of-memory result (after
  // the message) when the stream did not fit in memory, else 1.
  int FailureResult() const;

  // Reads exactly `size` bytes at `offset`; false on an error or a short file,
  // such as one cut shorter than its recorded size while it is read.
  bool ReadAt(uint64_t offset, void* data, size_t size) const;

 private:
  enum class Failure { kNone, kUnopened, kOutOfMemory, kCancelled };
  void CopyStream(int stream, ReadObserver* observer);

  int m_fd = -1;
  uint64_t m_size = 0;
  Failure m_failure = Failure::kUnopened;
};

}  // namespace ketmo
