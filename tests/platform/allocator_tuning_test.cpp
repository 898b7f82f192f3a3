#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Runs the probe program under `env` and returns what it printed.
std::string RunProbe(const std::string& env) {
  const std::string command = "env -u GLIBC_TUNABLES " + env + " " KETMO_ALLOCATOR_PROBE " one two";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  pclose(pipe);
  return output;
}

// Whether the probe's heap should carry the huge-page request: where huge
// pages come only on request, and unless the address sanitizer's own
// allocator (which ignores the settings) stands in for the C library's.
bool HeapAsksForHugePages() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#endif
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string line;
  std::getline(mode, line);
  return line.find("[madvise]") != std::string::npos;
}

TEST(AllocatorTuningTest, RestartsOnceWithTheSettingsAndGivesBackTheEnvironment) {
  const struct {
    std::string env;
    std::string tunables;
  } cases[] = {
      {"", "(unset)"},
      {"GLIBC_TUNABLES=glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2"},
      {"GLIBC_TUNABLES=", ""},
  };
  for (const auto& c : cases) {
    const std::string output = RunProbe(c.env);
    EXPECT_NE(output.find("arguments=3 last=two\n"), std::string::npos) << output;
    EXPECT_NE(output.find("tunables=" + c.tunables + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("marker=(unset)\n"), std::string::npos) << output;
    if (HeapAsksForHugePages()) {
      EXPECT_NE(output.find("huge-heap=yes\n"), std::string::npos) << output;
    }
  }
}

}  // namespace
