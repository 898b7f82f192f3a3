#pragma once

// Makes one chosen small allocation of libjpeg fail, as when memory runs out.
// The test binary that links failing_jpeg_memory.cpp stands in for the
// library's own allocation routine (an exported symbol that the library calls
// through the dynamic linker).
namespace FailingJpegMemory {

// The n-th small allocation of the library from now (1 for the next) and
// every later one fail: the library retries a failed allocation with less.
void FailAllocation(long n);
// Disarms; true when the chosen allocation was reached and failed.
bool Disarm();

}  // namespace FailingJpegMemory
