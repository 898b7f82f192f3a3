#pragma once

#include <cstddef>

namespace ketmo {

// Threads kept for the whole process to help RunParallel: starting threads for
// every call costs more than a small file's whole read. One caller at a time
// has the crew; the crew is started, up to the threads asked for, when a caller
// first needs it.
//
// Runs job(context) on up to `helpers` crew threads and on the calling thread,
// and returns when every one of them has returned. Returns false, having run
// nothing, when another caller (or the caller's own job) has the crew. Fewer
// helpers take part when no more threads could be started.
bool RunOnCrew(size_t helpers, void (*job)(void*), void* context);

}  // namespace ketmo
