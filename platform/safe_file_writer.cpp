#include "platform/safe_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/path_parts.h"

namespace ketmo {
namespace {

std::string TempNameFor(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const PathParts parts = SplitPath(target);
  return parts.directory + "." + parts.baseName + parts.extension + ".ketmo-" +
         std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(attempt) + ".tmp";
}

}  // namespace

SafeFileWriter::SafeFileWriter(const char* targetPath) : m_target(targetPath ? targetPath : "") {}

SafeFileWriter::~SafeFileWriter() { Abandon(); }

bool SafeFileWriter::Open() {
  if (m_target.empty() || m_stream) return false;
  struct stat existing {};
  const bool exists = stat(m_target.c_str(), &existing) == 0;

  int fd = -1;
  if (exists && !S_ISREG(existing.st_mode)) {
    fd = open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } else {
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      m_tempPath = TempNameFor(m_target, attempt);
      fd = open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      m_tempPath.clear();
      return false;
    }
    // The replacement keeps the permissions of the file it replaces.
    if (exists) fchmod(fd, existing.st_mode & 07777);
  }
  if (fd < 0) return false;

  m_stream = fdopen(fd, "wb");
  if (!m_stream) {
    close(fd);
    if (!m_tempPath.empty()) unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return false;
  }
  m_failed = false;
  return true;
}

bool SafeFileWriter::Write(const void* data, size_t size) {
  if (!m_stream) return false;
  if (size != 0 && fwrite(data, 1, size, m_stream) != size) m_failed = true;
  return !m_failed;
}

bool SafeFileWriter::Commit() {
  if (!m_stream) return false;
  bool ok = !m_failed;
  if (fflush(m_stream) != 0 || ferror(m_stream)) ok = false;
  if (fclose(m_stream) != 0) ok = false;
  m_stream = nullptr;
  if (m_tempPath.empty()) return ok;
  if (ok && rename(m_tempPath.c_str(), m_target.c_str()) != 0) ok = false;
  if (!ok) unlink(m_tempPath.c_str());
  m_tempPath.clear();
  return ok;
}

void SafeFileWriter::Abandon() {
  if (m_stream) {
    fclose(m_stream);
    m_stream = nullptr;
  }
  if (!m_tempPath.empty()) {
    unlink(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

}  // namespace ketmo
