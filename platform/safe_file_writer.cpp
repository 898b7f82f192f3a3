#include "platform/safe_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace ketmo {
namespace {

// More links in a row than this are taken for a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a chain of symbolic links ends in; it need not exist yet. Empty,
// with errno set, when the chain loops or a link cannot be read.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string link(size_t(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), link.data(), link.size());
    if (length < 0 || size_t(length) >= link.size()) return std::string();
    link.resize(size_t(length));
    current = link[0] == '/' ? link : DirectoryOf(current) + link;
  }
  errno = ELOOP;
  return std::string();
}

// A short name of its own, whatever the length of the target's name, so that a
// target of the longest name the folder allows can still be saved.
std::string TempNameIn(const std::string& directory) {
  static std::atomic<uint64_t> counter{0};
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t bits = (uint64_t(getpid()) << 40) ^ uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20) ^
                  (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  bits ^= bits >> 31;
  bits *= 0xBF58476D1CE4E5B9ull;
  bits ^= bits >> 29;
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = directory + ".ketmo-";
  for (int i = 0; i < 6; ++i) {
    name += kDigits[bits % 62];
    bits /= 62;
  }
  return name;
}

int CreateTempIn(const std::string& directory, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = TempNameIn(directory);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) path.clear();
      return fd;
    }
  }
  path.clear();
  return -1;
}

// An unnamed file in the temporary folder, gone by itself when closed.
int CreateStagingFile() {
  const char* base = std::getenv("TMPDIR");
  return open(base && *base ? base : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// Gives the file the old owner and group, or at least the group when only
// that may be given away; true when the owner was kept.
bool KeepOwner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) == 0) return true;
  if (fchown(fd, uid_t(-1), old.st_gid) != 0) errno = 0;  // the file stays the saving user's
  return false;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= size_t(done);
  }
  return true;
}

}  // namespace

SafeFileWriter::SafeFileWriter(const char* targetPath) : m_requested(targetPath ? targetPath : "") {}

SafeFileWriter::~SafeFileWriter() { Abandon(); }

bool SafeFileWriter::Open() {
  if (m_requested.empty() || m_stream) return false;
  int fd = -1;
  try {
    if (!OpenTarget(fd)) return false;
  } catch (const std::bad_alloc&) {
    if (fd >= 0) close(fd);
    Abandon();
    return false;
  }
  m_stream = fdopen(fd, "wb");
  if (!m_stream) {
    close(fd);
    Abandon();
    return false;
  }
  m_failed = false;
  return true;
}

bool SafeFileWriter::OpenTarget(int& fd) {
  m_target = ResolveLinks(m_requested);
  if (m_target.empty()) return false;
  struct stat existing {};
  const bool exists = stat(m_target.c_str(), &existing) == 0;

  if (exists && !S_ISREG(existing.st_mode)) {
    m_mode = Mode::kInPlace;
    fd = open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    return fd >= 0;
  }
  if (exists) {
    // The folder may allow replacing a file that itself may not be written;
    // the user protected it, so the save is refused.
    const int probe = open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) return false;
    close(probe);
  }

  m_mode = Mode::kReplace;
  fd = CreateTempIn(DirectoryOf(m_target), m_tempPath);
  if (fd >= 0) {
    if (exists) {
      // Owner first: changing it may clear the set-id bits that fchmod restores.
      // A process without the rights keeps the file as its own, as with any new
      // file, and then set-id bits that were given for the old owner go.
      const mode_t bits = KeepOwner(fd, existing) ? 07777 : 0777;
      fchmod(fd, existing.st_mode & bits);
    }
    return true;
  }
  if (!exists || (errno != EACCES && errno != EPERM)) return false;

  // The folder takes no new file, but the file itself may be written.
  m_staging = CreateStagingFile();
  if (m_staging >= 0) {
    m_mode = Mode::kStaged;
    fd = dup(m_staging);
    return fd >= 0;
  }
  m_mode = Mode::kInPlace;
  fd = open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  return fd >= 0;
}

bool SafeFileWriter::Write(const void* data, size_t size) {
  if (!m_stream) return false;
  if (size != 0 && fwrite(data, 1, size, m_stream) != size) m_failed = true;
  return !m_failed;
}

bool SafeFileWriter::CopyIntoTarget(int source) {
  const int out = open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (out < 0) return false;
  bool ok = true;
  char block[64 * 1024];
  for (off_t offset = 0;;) {
    const ssize_t got = pread(source, block, sizeof block, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!WriteAll(out, block, size_t(got))) {
      ok = false;
      break;
    }
    offset += got;
  }
  if (close(out) != 0) ok = false;
  return ok;
}

bool SafeFileWriter::Commit() {
  if (!m_stream) return false;
  bool ok = !m_failed;
  if (fflush(m_stream) != 0 || ferror(m_stream)) ok = false;
  if (fclose(m_stream) != 0) ok = false;
  m_stream = nullptr;

  if (ok && m_mode == Mode::kStaged) ok = CopyIntoTarget(m_staging);
  if (ok && m_mode == Mode::kReplace && rename(m_tempPath.c_str(), m_target.c_str()) == 0) {
    m_tempPath.clear();  // the name now belongs to the target
  } else if (ok && m_mode == Mode::kReplace) {
    // A sticky folder refuses to replace another user's file that this
    // process may nevertheless write.
    struct stat target {};
    const bool refused = errno == EPERM || errno == EACCES;
    ok = false;
    if (refused && stat(m_target.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
      const int written = open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC);
      if (written >= 0) {
        ok = CopyIntoTarget(written);
        close(written);
      }
    }
  }
  Abandon();
  return ok;
}

void SafeFileWriter::Abandon() {
  if (m_stream) {
    fclose(m_stream);
    m_stream = nullptr;
  }
  if (m_staging >= 0) {
    close(m_staging);
    m_staging = -1;
  }
  if (!m_tempPath.empty()) {
    unlink(m_tempPath.c_str());
    m_tempPath.clear();
  }
}

}  // namespace ketmo
