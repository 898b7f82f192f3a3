#include "mesh/parallel_chunks.h"

#include "mesh/worker_crew.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

namespace ketmo {

std::vector<uint64_t> ChunkStarts(uint64_t size, uint64_t chunkBytes) {
  std::vector<uint64_t> starts;
  const uint64_t count = std::max<uint64_t>(1, (size + chunkBytes - 1) / chunkBytes);
  for (uint64_t i = 0; i < count; ++i) starts.push_back(i * chunkBytes);
  starts.push_back(UINT64_MAX);  // the last range takes whatever follows
  return starts;
}

uint64_t ChunkBytes(const std::vector<uint64_t>& starts, size_t i, uint64_t size) {
  return std::min(starts[i + 1], size) - std::min(starts[i], size);
}

void RunParallel(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> outOfMemory{false};
  auto worker = [&] {
    for (size_t i = next++; i < count && !outOfMemory; i = next++) {
      try {
        work(i);
      } catch (const std::bad_alloc&) {
        outOfMemory = true;  // the pieces not yet begun are skipped
      }
    }
  };
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min(cores, count) - (count > 0 ? 1 : 0);
  auto runWorker = [](void* context) { (*static_cast<decltype(worker)*>(context))(); };
  if (helpers == 0 || !RunOnCrew(helpers, runWorker, &worker)) {
    // The crew is busy with another caller's work (or with this caller's own):
    // threads of its own, ended with this call.
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t) {
      try {
        threads.emplace_back(worker);
      } catch (...) {
        break;  // fewer threads (no room for one, or for the list) only make it slower
      }
    }
    worker();
    for (auto& thread : threads) thread.join();
  }
  // Raised here, on the caller's thread, where the reader can answer it.
  if (outOfMemory) throw std::bad_alloc();
}

}  // namespace ketmo

namespace ketmo {
namespace {
constexpr uint64_t kDefaultTextChunkBytes = uint64_t{4} << 20;
std::atomic<uint64_t> g_textChunkBytes{kDefaultTextChunkBytes};
}  // namespace

uint64_t TextChunkBytes() { return g_textChunkBytes; }

void SetTextChunkBytesForTesting(uint64_t bytes) {
  g_textChunkBytes = bytes == 0 ? kDefaultTextChunkBytes : bytes;
}

}  // namespace ketmo
