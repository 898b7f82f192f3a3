/*
 * Opens a path for reading at offsets and settles the outcome in the constructor. A regular file
 * keeps its own descriptor; a stream goes through CopyStream, whose memory copy takes its place,
 * so ReadAt treats both alike. m_failure starts as kUnopened and becomes kNone only where m_fd and
 * m_size are set, so an early return leaves an object that is not open and whose FailureResult
 * tells why.
 */
#include "mesh/read_only_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "mesh/mesh_model.h"

namespace ketmo {

namespace {

// How long a wait for a stream's data lasts before the observer is asked again.
constexpr int kPollMilliseconds = 100;
// A stream is not read beyond the machine's memory: /dev/zero has no end.
uint64_t StreamLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : uint64_t{1} << 34;
}

// write may take only part of the data, so the loop resumes after that part. CopyStream sorts a
// failure by the errno left here.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= size_t(put);
  }
  return true;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const char* path, ReadObserver* observer) {
  if (!path) return;
  // Not blocking in open: a FIFO without a writer would wait there, where no
  // observer can stop it.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return;
  }
  if (!S_ISREG(info.st_mode)) {
    CopyStream(fd, observer);
    close(fd);
    return;
  }
  // O_NONBLOCK served open alone; it is cleared here and the other status flags are kept.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return;
  }
  m_fd = fd;
  m_size = uint64_t(info.st_size);
  m_failure = Failure::kNone;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (m_fd >= 0) close(m_fd);
}

void ReadOnlyFile::CopyStream(int stream, ReadObserver* observer) {
  const int memory = memfd_create("ketmo-stream", MFD_CLOEXEC);
  if (memory < 0) {
    m_failure = errno == ENOMEM ? Failure::kOutOfMemory : Failure::kUnopened;
    return;
  }
  const uint64_t limit = StreamLimit();
  uint64_t copied = 0;
  char buffer[1 << 16];
  Failure failure = Failure::kNone;
  for (;;) {
    // Until the first writer of a FIFO comes, poll waits; read would say "end".
    pollfd wait{stream, POLLIN, 0};
    const int ready = poll(&wait, 1, kPollMilliseconds);
    if (observer && !observer->Continue(0.0)) {
      failure = Failure::kCancelled;
      break;
    }
    if (ready < 0 && errno != EINTR) {
      failure = Failure::kUnopened;
      break;
    }
    // A timeout or an interrupted poll goes round again. A writer's hang-up makes poll return
    // above 0 even without data, so that read gets to see the end.
    if (ready <= 0) continue;
    const ssize_t got = read(stream, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) {
      failure = Failure::kUnopened;
      break;
    }
    if (got == 0) break;  // the writer's end
    if (copied + uint64_t(got) > limit) {
      failure = Failure::kOutOfMemory;
      break;
    }
    if (!WriteAll(memory, buffer, size_t(got))) {
      failure = errno == ENOSPC || errno == ENOMEM || errno == EFBIG ? Failure::kOutOfMemory : Failure::kUnopened;
      break;
    }
    copied += uint64_t(got);
  }
  if (failure != Failure::kNone) {
    close(memory);
    m_failure = failure;
    return;
  }
  // The object owns the memory file from here on and its destructor closes it; the constructor
  // closes the stream.
  m_fd = memory;
  m_size = copied;
  m_failure = Failure::kNone;
}

int ReadOnlyFile::FailureResult() const {
  switch (m_failure) {
    case Failure::kCancelled:
      return kReadCancelled;
    case Failure::kOutOfMemory:
      return ReportOutOfMemory();
    default:
      return 1;
  }
}

// pread leaves the descriptor's own offset alone, so several threads can read through one object
// at once. When the result is false, part of `data` may already be overwritten.
bool ReadOnlyFile::ReadAt(uint64_t offset, void* data, size_t size) const {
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

}  // namespace ketmo
