#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ketmo {

// Byte ranges [starts[i], starts[i + 1]) that cut a file of `size` bytes into
// pieces of roughly `chunkBytes`; a small file is one range.
std::vector<uint64_t> ChunkStarts(uint64_t size, uint64_t chunkBytes);
// The bytes of range i of those ranges in a file of `size` bytes.
uint64_t ChunkBytes(const std::vector<uint64_t>& starts, size_t i, uint64_t size);

// Runs work(i) for every i in [0, count) on the machine's cores (the calling
// thread included); returns when all are done. When a piece runs out of memory
// (std::bad_alloc), the pieces not yet begun are skipped and, once every thread
// has ended, std::bad_alloc is thrown on the calling thread.
void RunParallel(size_t count, const std::function<void(size_t)>& work);

}  // namespace ketmo

namespace ketmo {

// The size of the chunks the text readers cut a file into. Tests make it tiny
// so that chunk borders fall everywhere; 0 restores the default.
uint64_t TextChunkBytes();
void SetTextChunkBytesForTesting(uint64_t bytes);

}  // namespace ketmo
