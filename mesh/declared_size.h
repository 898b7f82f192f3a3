#pragma once

#include <cstdint>

// The size of the mesh a file declares, learnt without building the mesh:
// what a caller with a memory budget (the thumbnailer) weighs before it reads.
struct DeclaredSize {
  uint64_t nodes = 0;
  uint64_t elements = 0;
};
