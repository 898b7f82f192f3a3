#include "platform/allocator_tuning.h"

#include <malloc.h>

namespace ketmo {

void KeepFreedMemoryForReuse() {
  // Blocks up to 32 MiB (the largest the allocator accepts) come from the heap
  // and are reused; the top of the heap is given back only once 256 MiB are free.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace ketmo
