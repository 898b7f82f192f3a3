#pragma once

#include <cstddef>

namespace ketmo {

// Zero-filled storage for mesh arrays. Large blocks come straight from the
// kernel, aligned so that they can be backed by huge pages: loading a mesh of
// millions of facets then takes a few dozen page faults instead of tens of
// thousands. Returns null when the storage cannot be obtained.
void* AllocateZeroed(size_t bytes);
void ReleaseZeroed(void* block, size_t bytes);

// Tests: the next `count` calls of AllocateZeroed fail as on exhausted memory.
void FailNextAllocationsForTesting(int count);

}  // namespace ketmo
