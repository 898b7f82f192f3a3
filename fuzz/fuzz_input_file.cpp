#include "fuzz/fuzz_input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace ketmo::fuzz {

FuzzInputFile::FuzzInputFile() {
  // A memfd is opened again through /proc, so the readers see an ordinary path
  // and nothing is left behind when a crash ends the process.
  m_fd = memfd_create("ketmo-fuzz-input", MFD_CLOEXEC);
  if (m_fd >= 0) m_path = "/proc/self/fd/" + std::to_string(m_fd);
}

FuzzInputFile::~FuzzInputFile() {
  if (m_fd >= 0) close(m_fd);
}

bool FuzzInputFile::Replace(const uint8_t* data, size_t size) {
  if (m_fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = pwrite(m_fd, data + done, size - done, off_t(done));
    if (put <= 0) return false;
    done += size_t(put);
  }
  return ftruncate(m_fd, off_t(size)) == 0;
}

std::string ScratchPath(const char* extension) {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
  if (!folder) folder = std::getenv("TMPDIR");
  if (!folder || !*folder) folder = "/tmp";
  return std::string(folder) + "/ketmo-fuzz-" + std::to_string(getpid()) + extension;
}

}  // namespace ketmo::fuzz
