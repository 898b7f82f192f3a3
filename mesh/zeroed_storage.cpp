#include "mesh/zeroed_storage.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace ketmo {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this size the C allocator is cheaper, and the sanitizers can see overruns.
constexpr size_t kDirectThreshold = kHugePage;

size_t RoundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

int g_failuresAhead = 0;

}  // namespace

void FailNextAllocationsForTesting(int count) { g_failuresAhead = count; }

void* AllocateZeroed(size_t bytes) {
  if (g_failuresAhead > 0) {
    --g_failuresAhead;
    return nullptr;
  }
  if (bytes < kDirectThreshold) return std::calloc(bytes == 0 ? 1 : bytes, 1);

  const size_t length = RoundUp(bytes, kHugePage);
  if (length < bytes || length > SIZE_MAX - kHugePage) return nullptr;
  // Map one huge page more than needed and trim both ends to a huge-page boundary.
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + length + kHugePage;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, length, MADV_HUGEPAGE);
  return block;
}

void ReleaseZeroed(void* block, size_t bytes) {
  if (!block) return;
  if (bytes < kDirectThreshold) {
    std::free(block);
    return;
  }
  munmap(block, RoundUp(bytes, kHugePage));
}

}  // namespace ketmo
