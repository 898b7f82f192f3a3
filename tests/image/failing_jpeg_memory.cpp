#include "failing_jpeg_memory.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <cstdlib>

namespace {
long g_countdown = 0;  // 0: unarmed
bool g_reached = false;  // from then on every allocation fails
}  // namespace

namespace FailingJpegMemory {

void FailAllocation(long n) {
  g_reached = false;
  g_countdown = n;
}

bool Disarm() {
  g_countdown = 0;
  const bool reached = g_reached;
  g_reached = false;
  return reached;
}

}  // namespace FailingJpegMemory

// The library's own version is malloc; its jpeg_free_small is free.
extern "C" void* jpeg_get_small(j_common_ptr, size_t size) {
  if (g_countdown > 0 && --g_countdown == 0) g_reached = true;
  if (g_reached) return nullptr;
  return std::malloc(size);
}
