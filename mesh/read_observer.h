#pragma once

#include <atomic>
#include <cstdint>

#include "mesh/declared_size.h"

// How a caller follows a long read and stops it. The readers call Continue from
// their working threads, possibly from two at once, each time a piece of a few
// megabytes is done, with the share of the whole read done so far (0 to 1).
// Returning false asks the read to stop: the reader then returns
// kReadCancelled with the model empty.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  virtual bool Continue(double doneShare) = 0;
  // Asked once, before any storage is taken for the mesh, by a reader that
  // learns the mesh's size from what the file declares (a PLY or OFF header's
  // counts, a binary STL's facet count, what a 3MF build places): false
  // stops the read as Continue's false does.
  virtual bool Admits(const DeclaredSize&) { return true; }
};

constexpr int kReadCancelled = 3;

namespace ketmo {

// The readers' side of an observer: adds up the bytes of every pass over the
// file and remembers a stop request, so that the remaining pieces are skipped.
class ProgressMeter {
 public:
  // `totalBytes` is the work of all passes; an observer may be null.
  ProgressMeter(ReadObserver* observer, uint64_t totalBytes)
      : m_observer(observer), m_total(totalBytes == 0 ? 1 : totalBytes) {}

  // Records a finished piece; false once the caller asked to stop.
  bool Advance(uint64_t bytes) {
    if (!m_observer) return true;
    const uint64_t done = m_done.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    const double share = done >= m_total ? 1.0 : double(done) / double(m_total);
    if (!m_observer->Continue(share)) m_stopped.store(true, std::memory_order_relaxed);
    return !Stopped();
  }

  // Whether the observer takes a mesh of this size; false, and the read
  // stopped, when it does not.
  bool Admits(const DeclaredSize& size) {
    if (m_observer && !m_observer->Admits(size)) m_stopped.store(true, std::memory_order_relaxed);
    return !Stopped();
  }

  bool Stopped() const { return m_stopped.load(std::memory_order_relaxed); }

 private:
  ReadObserver* m_observer;
  uint64_t m_total;
  std::atomic<uint64_t> m_done{0};
  std::atomic<bool> m_stopped{false};
};

}  // namespace ketmo
