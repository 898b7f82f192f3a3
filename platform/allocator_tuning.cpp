#include "platform/allocator_tuning.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ketmo {

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES";
// Set while the program restarts itself: "-" when GLIBC_TUNABLES was unset,
// otherwise "=" followed by its value.
constexpr char kStartedWith[] = "KETMO_STARTED_WITH_TUNABLES";
// The same thresholds as KeepFreedMemoryForReuse, and huge pages for the heap.
constexpr char kSettings[] =
    "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456";

void RestoreEnvironment(const std::string& startedWith) {
  if (startedWith.empty() || startedWith[0] != '=') {
    unsetenv(kTunables);
  } else {
    setenv(kTunables, startedWith.c_str() + 1, 1);
  }
  unsetenv(kStartedWith);
}

// Starts `program` in place of this process with the settings in force;
// returns (with the environment as it was) only when that fails.
void ExecWithSettings(const char* program, char** argv) {
  const char* user = std::getenv(kTunables);
  const std::string startedWith = user ? std::string("=") + user : "-";
  // Settings the user gave come last, so they win.
  const std::string tunables = user && *user ? std::string(kSettings) + ":" + user : kSettings;
  setenv(kStartedWith, startedWith.c_str(), 1);
  setenv(kTunables, tunables.c_str(), 1);
  execv(program, argv);
  RestoreEnvironment(startedWith);
}

}  // namespace

void StartWithAllocatorSettings(char** argv) {
  if (const char* startedWith = std::getenv(kStartedWith)) {
    RestoreEnvironment(startedWith);  // restarted: the settings are in force
    KeepFreedMemoryForReuse();
    return;
  }
  ExecWithSettings("/proc/self/exe", argv);
  KeepFreedMemoryForReuse();
}

void StartProgramWithAllocatorSettings(const char* program, char** argv) { ExecWithSettings(program, argv); }

void KeepFreedMemoryForReuse() {
  // Blocks up to 32 MiB (the largest the allocator accepts) come from the heap
  // and are reused; the top of the heap is given back only once 256 MiB are free.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

void GiveFreedMemoryBack() { malloc_trim(0); }

}  // namespace ketmo
