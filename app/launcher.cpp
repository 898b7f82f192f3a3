// The `ketmo` command: starts the program, with the allocator settings it draws
// with, in place of this small process. The program itself would have to start
// twice to get them, loading every library twice; this launcher loads none.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_line_request.h"
#include "platform/allocator_tuning.h"
#include "platform/path_parts.h"

namespace {

// Beside the launcher in a build, in the private folder once installed.
std::string ProgramPath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  self[length] = '\0';
  const std::string folder = ketmo::SplitPath(self).directory;
  for (const std::string& candidate : {folder + KETMO_PROGRAM_NAME, folder + KETMO_INSTALLED_PROGRAM}) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = ProgramPath();
  if (program.empty()) {
    std::fprintf(stderr, "ketmo: the program %s is missing beside %s\n", KETMO_PROGRAM_NAME, argv[0]);
    return 127;
  }
  // Reading and writing files alone is quicker without the settings; drawing
  // (the desktop program, --render) and checking large meshes need them.
  const ketmo::CommandLineRequest request = ketmo::ParseCommandLine(argc, argv);
  const bool large = request.usageError.empty() &&
                     (request.command == ketmo::Command::Desktop || request.command == ketmo::Command::Render ||
                      request.command == ketmo::Command::Check);
  if (large) {
    ketmo::StartProgramWithAllocatorSettings(program.c_str(), argv);
  } else {
    execv(program.c_str(), argv);
  }
  std::fprintf(stderr, "ketmo: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 127;
}
