#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

// Runs `program` (the probe, unless given) under `env` and returns what it
// printed, with its exit status last.
std::string RunProbe(const std::string& env, const std::string& program = KETMO_ALLOCATOR_PROBE) {
  const std::string command = "env -u GLIBC_TUNABLES -u KETMO_PROBE_STARTS " + env + " " + program + " one two 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  return output + "status=" + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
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
    EXPECT_NE(output.find("starts=2\n"), std::string::npos) << output;
  }
}

TEST(AllocatorTuningTest, TheLauncherStartsTheProgramBesideItOnceWithTheSettings) {
  TempDir folder;
  const std::string launcher = folder.File("ketmo");
  std::filesystem::copy_file(KETMO_LAUNCHER, launcher);
  // Without its program the launcher says so.
  std::string output = RunProbe("", launcher);
  EXPECT_NE(output.find("ketmo-program is missing"), std::string::npos) << output;
  EXPECT_NE(output.find("status=127\n"), std::string::npos) << output;

  std::filesystem::copy_file(KETMO_ALLOCATOR_PROBE, folder.File("ketmo-program"));
  output = RunProbe("GLIBC_TUNABLES=glibc.malloc.arena_max=2", launcher);
  EXPECT_NE(output.find("arguments=3 last=two\n"), std::string::npos) << output;
  EXPECT_NE(output.find("tunables=glibc.malloc.arena_max=2\n"), std::string::npos) << output;
  EXPECT_NE(output.find("marker=(unset)\n"), std::string::npos) << output;
  if (HeapAsksForHugePages()) {
    EXPECT_NE(output.find("huge-heap=yes\n"), std::string::npos) << output;
  }
  EXPECT_NE(output.find("starts=1\n"), std::string::npos) << output;
  EXPECT_NE(output.find("status=0\n"), std::string::npos) << output;
}

}  // namespace
