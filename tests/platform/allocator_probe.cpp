// Starts with the allocator settings, grows the heap, and prints what a test
// checks: its arguments, the environment it leaves to child programs, whether
// the heap was marked for huge pages, and how often the program was started.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/allocator_tuning.h"

int main(int argc, char** argv) {
  // Counted across restarts, which keep the environment.
  const char* before = std::getenv("KETMO_PROBE_STARTS");
  const std::string starts = std::to_string((before ? std::atoi(before) : 0) + 1);
  setenv("KETMO_PROBE_STARTS", starts.c_str(), 1);
  ketmo::StartWithAllocatorSettings(argv);
  const size_t size = 8 << 20;
  char* block = static_cast<char*>(std::malloc(size));
  if (!block) return 1;
  std::memset(block, 1, size);
  bool inHeap = false, hugeHeap = false;
  std::ifstream maps("/proc/self/smaps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(" [heap]") != std::string::npos) inHeap = true;
    if (inHeap && line.rfind("VmFlags:", 0) == 0) {
      hugeHeap = hugeHeap || line.find(" hg") != std::string::npos;
      inHeap = false;
    }
  }
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::printf("arguments=%d last=%s\n", argc, argv[argc - 1]);
  std::printf("tunables=%s\n", tunables ? tunables : "(unset)");
  std::printf("marker=%s\n", std::getenv("KETMO_STARTED_WITH_TUNABLES") ? "set" : "(unset)");
  std::printf("huge-heap=%s\n", hugeHeap ? "yes" : "no");
  std::printf("starts=%s\n", std::getenv("KETMO_PROBE_STARTS"));
  std::free(block);
  return 0;
}
