#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "mesh/read_observer.h"
#include "mesh/read_only_file.h"

struct zip;

namespace ketmo {

// A zip package (3MF) read with libzip from an open file. Every byte libzip
// reads from the file counts as progress. Parts are inflated as a stream of
// pieces and bounded: a part's recorded size must be one its compressed bytes
// can give (deflate gives at most about 1032 bytes from one), and the bytes
// actually inflated are counted against that size and against a budget for
// the whole package, since recorded sizes come from the file too.
class ZipPackage {
 public:
  ZipPackage(const ReadOnlyFile& file, ProgressMeter& meter);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // Reads the central directory; false with `problem` when it is not a zip.
  bool Open(std::string& problem);

  // The entry of that name (compared without regard to case), or -1.
  int64_t Locate(const std::string& entryName) const;

  enum class Result { kRead, kFailed, kStopped };
  // Hands the inflated bytes to `take` in pieces; `take` returns false to end
  // the read as a failure (having said why itself). kFailed with `problem`
  // for a fault of the package, kStopped when the observer asked to stop.
  using Taker = std::function<bool(const char* data, size_t size, bool last)>;
  Result Inflate(int64_t entry, const Taker& take, std::string& problem);

 private:
  struct Source;
  const ReadOnlyFile& m_file;
  ProgressMeter& m_meter;
  Source* m_source = nullptr;
  zip* m_archive = nullptr;
  uint64_t m_inflateBudget;
};

}  // namespace ketmo
