#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace ketmo {

// An open file descriptor for reading, closed with its owner.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* path) : m_fd(path ? open(path, O_RDONLY | O_CLOEXEC) : -1) {
    struct stat info {};
    if (m_fd >= 0 && fstat(m_fd, &info) == 0) m_size = uint64_t(info.st_size);
  }
  ~ReadOnlyFile() {
    if (m_fd >= 0) close(m_fd);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  uint64_t Size() const { return m_size; }

  // Reads exactly `size` bytes at `offset`; false on an error or a short file.
  bool ReadAt(uint64_t offset, void* data, size_t size) const {
    char* out = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t got = pread(m_fd, out, size, off_t(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      offset += uint64_t(got);
      size -= size_t(got);
    }
    return true;
  }

 private:
  int m_fd;
  uint64_t m_size = 0;
};

}  // namespace ketmo
