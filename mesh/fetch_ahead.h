#pragma once

#include <cstdint>

#include "mesh/mesh_model.h"

namespace ketmo {

// How many elements ahead of its use a loop over elements asks for their
// corners.
constexpr int32_t kFetchAhead = 8;

// Asks the memory for the cache line at `address`; never faults. On x86 an
// instruction of its own: GCC drops a __builtin_prefetch inlined into some
// loops.
inline void FetchLine(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
  __builtin_prefetch(address);
#endif
}

// Asks the memory for the nodes of an element's corners ahead of their use.
// Loops that go through the elements in a spatial order read the nodes of a
// shuffled file all over memory; asked for a few elements ahead, those reads
// overlap instead of each waiting in turn. Harmless for any element number
// and node index: nothing outside the arrays is asked for.
inline void FetchCorners(const MeshModel& model, int32_t element) {
  if (uint32_t(element) >= uint32_t(model.elementCount)) return;
  const MeshElement& e = model.elements[element];
  for (int32_t k = 0; k < e.cornerCount && k < 4; ++k) {
    if (uint32_t(e.indices[k]) < uint32_t(model.nodeCount)) FetchLine(&model.nodes[e.indices[k]]);
  }
}

}  // namespace ketmo
