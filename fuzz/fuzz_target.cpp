// The libFuzzer entry point of every target; KETMO_FUZZ_CHECK names the check
// (see mesh_fuzz_checks.h), which the normal test suite also runs on stored inputs.
#include <cstdio>
#include <cstdlib>

#include "fuzz/mesh_fuzz_checks.h"

#define KETMO_STRINGIFY2(x) #x
#define KETMO_STRINGIFY(x) KETMO_STRINGIFY2(x)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = ketmo::fuzz::KETMO_FUZZ_CHECK(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", KETMO_STRINGIFY(KETMO_FUZZ_CHECK), problem.c_str());
    std::abort();
  }
  return 0;
}
