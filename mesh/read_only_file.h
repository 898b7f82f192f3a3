#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace ketmo {

// An open file descriptor for reading, closed with its owner. Only a regular
// file opens: a folder, a pipe or a device is refused at once, since a mesh
// is read by its recorded size and a pipe or device has none (and opening a
// FIFO would wait for a writer).
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* path) {
    if (!path) return;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      close(fd);
      return;
    }
    m_fd = fd;
    m_size = uint64_t(info.st_size);
  }
  ~ReadOnlyFile() {
    if (m_fd >= 0) close(m_fd);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  uint64_t Size() const { return m_size; }

  // Reads exactly `size` bytes at `offset`; false on an error or a short file,
  // such as one cut shorter than its recorded size while it is read.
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
  int m_fd = -1;
  uint64_t m_size = 0;
};

}  // namespace ketmo
