#include "mesh/zip_package.h"

#include "mesh/inflate_pipe.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

namespace ketmo {
namespace {

// Deflate's best case is about 1032 inflated bytes from one compressed byte;
// the slack covers the few bytes of tiny parts.
constexpr uint64_t kMostInflatedPerByte = 1032;
constexpr uint64_t kInflateSlack = 64 * 1024;
// A model part holds at most INT32_MAX vertices and as many triangles in the
// int32 indices of the mesh; at a generous 256 bytes of XML each, no mesh
// part needs more than this.
constexpr uint64_t kMostPartBytes = uint64_t(INT32_MAX) * 2 * 256;
// Progress is told every this many bytes read from the file.
constexpr uint64_t kProgressStep = 1 << 20;
constexpr size_t kPieceBytes = 1 << 18;
// Parts from this size on are inflated on a thread of their own while parsed.
constexpr uint64_t kInflateAheadBytes = 4 << 20;

std::string ZipProblem(zip_error_t* error) { return zip_error_strerror(error); }

}  // namespace

// The file as a libzip source: libzip reads it through ReadAt, so that a pipe
// held in memory reads like a file and every byte read is counted.
struct ZipPackage::Source {
  const ReadOnlyFile& file;
  ProgressMeter& meter;
  uint64_t offset = 0;
  uint64_t untold = 0;
  zip_error_t error;

  Source(const ReadOnlyFile& f, ProgressMeter& m) : file(f), meter(m) { zip_error_init(&error); }
  ~Source() {
    if (untold > 0) meter.Advance(untold);
    zip_error_fini(&error);
  }

  void Count(uint64_t bytes) {
    untold += bytes;
    if (untold >= kProgressStep) {
      meter.Advance(untold);
      untold = 0;
    }
  }

  zip_int64_t Command(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    const uint64_t size = file.Size();
    switch (command) {
      case ZIP_SOURCE_OPEN:
        offset = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const uint64_t count = offset >= size ? 0 : std::min<uint64_t>(length, size - offset);
        if (count > 0 && !file.ReadAt(offset, data, size_t(count))) {
          zip_error_set(&error, ZIP_ER_READ, EIO);
          return -1;
        }
        offset += count;
        Count(count);
        return zip_int64_t(count);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
        if (!stat) return -1;
        zip_stat_init(stat);
        stat->size = size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, length);
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(offset, size, data, length, &error);
        if (to < 0) return -1;
        offset = uint64_t(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return zip_int64_t(offset);
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      default:
        zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<Source*>(self)->Command(data, length, command);
  }
};

ZipPackage::ZipPackage(const ReadOnlyFile& file, ProgressMeter& meter)
    : m_file(file),
      m_meter(meter),
      m_inflateBudget(file.Size() * kMostInflatedPerByte + kInflateSlack) {}

ZipPackage::~ZipPackage() {
  if (m_archive) zip_discard(m_archive);
  delete m_source;
}

bool ZipPackage::Open(std::string& problem) {
  m_source = new Source(m_file, m_meter);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&Source::Callback, m_source, &error);
  if (source) {
    m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // Without an archive the source is still the caller's.
    if (!m_archive) zip_source_free(source);
  }
  const int code = zip_error_code_zip(&error);
  if (!m_archive) problem = "not a zip package: " + ZipProblem(&error);
  zip_error_fini(&error);
  if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
  return m_archive != nullptr;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name with every "%XX" turned into the byte it stands for; a '%' not
// followed by two hexadecimal digits stays as it is.
std::string PercentDecoded(const std::string& name) {
  std::string decoded;
  decoded.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && HexValue(name[i + 1]) >= 0 && HexValue(name[i + 2]) >= 0) {
      decoded += char(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
      i += 2;
    } else {
      decoded += name[i];
    }
  }
  return decoded;
}

}  // namespace

int64_t ZipPackage::Locate(const std::string& entryName) const {
  const int64_t entry = zip_name_locate(m_archive, entryName.c_str(), ZIP_FL_NOCASE);
  if (entry >= 0 || entryName.find('%') == std::string::npos) return entry;
  // Part names are URIs, percent-encoded ("Cube%20A.model"), and packages
  // store the entry under that name or under the plain one ("Cube A.model").
  const std::string decoded = PercentDecoded(entryName);
  if (decoded.find('\0') != std::string::npos) return -1;
  return zip_name_locate(m_archive, decoded.c_str(), ZIP_FL_NOCASE);
}

ZipPackage::Result ZipPackage::Inflate(int64_t entry, const Taker& take, std::string& problem) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  const char* name = zip_get_name(m_archive, zip_uint64_t(entry), ZIP_FL_ENC_RAW);
  const std::string part = name ? name : "a part";
  if (zip_stat_index(m_archive, zip_uint64_t(entry), 0, &stat) != 0 ||
      (stat.valid & (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD)) !=
          (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD)) {
    problem = part + ": its size is not recorded";
    return Result::kFailed;
  }
  // 3MF packages store or deflate; other methods would escape the ratio bound.
  if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
    problem = part + ": compression method " + std::to_string(stat.comp_method) + " is not supported";
    return Result::kFailed;
  }
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
    problem = part + ": encrypted parts are not supported";
    return Result::kFailed;
  }
  const uint64_t plausible = stat.comp_size > (kMostPartBytes - kInflateSlack) / kMostInflatedPerByte
                                 ? kMostPartBytes
                                 : stat.comp_size * kMostInflatedPerByte + kInflateSlack;
  if (stat.size > plausible || stat.size > m_inflateBudget) {
    problem = part + ": its recorded size of " + std::to_string(stat.size) +
              " bytes is more than its compressed bytes can hold";
    return Result::kFailed;
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(m_archive, zip_uint64_t(entry), 0),
                                                          &zip_fclose);
  if (!file) {
    problem = part + ": " + ZipProblem(zip_get_error(m_archive));
    return Result::kFailed;
  }
  // Small parts (most of them) take a small buffer and no thread.
  const size_t pieceBytes = size_t(std::min<uint64_t>(kPieceBytes, stat.size + 1));
  InflatePipe pipe(file.get(), pieceBytes, stat.size >= kInflateAheadBytes);
  uint64_t inflated = 0;
  while (true) {
    const char* piece;
    int64_t got;
    pipe.Next(piece, got);
    if (m_meter.Stopped()) return Result::kStopped;
    if (got < 0) {
      problem = part + ": " + ZipProblem(zip_file_get_error(file.get()));
      return Result::kFailed;
    }
    inflated += uint64_t(got);
    // The recorded size bounded the start; the bytes counted bound the rest.
    if (inflated > stat.size || inflated > m_inflateBudget) {
      problem = part + ": it inflates beyond its recorded size";
      return Result::kFailed;
    }
    const bool last = got == 0;
    if (!take(piece, size_t(got), last)) return Result::kFailed;
    if (last) break;
  }
  if (inflated != stat.size) {
    problem = part + ": it ends before its recorded size";
    return Result::kFailed;
  }
  m_inflateBudget -= inflated;
  return Result::kRead;
}

}  // namespace ketmo
