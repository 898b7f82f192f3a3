// The `ketmo` command: starts the program, with the allocator settings it draws
// with, in place of this small process. The program itself would have to start
// twice to get them, loading every library twice; this launcher loads none.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line_request.h"
#include "platform/allocator_tuning.h"
#include "platform/program_location.h"

namespace {

std::string ReadSelfExe() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  self[length] = '\0';
  return self;
}

bool CanExecute(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string Resolve(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : std::string();
}

// Beside the launcher in a build, in the private folder once installed.
std::string ProgramPath(const char* argv0) {
  const char* path = std::getenv("PATH");
  ketmo::LauncherOrigin origin;
  origin.selfExe = ReadSelfExe();
  origin.argv0 = argv0 ? argv0 : "";
  // With PATH unset execvp searches the system's default folders.
  origin.searchPath = path ? path : "/bin:/usr/bin";
  origin.canExecute = CanExecute;
  origin.resolve = Resolve;
  return ketmo::LocateProgram(origin, {KETMO_PROGRAM_NAME, KETMO_INSTALLED_PROGRAM, KETMO_INSTALLED_PROGRAM_PATH});
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = ProgramPath(argv[0]);
  if (program.empty()) {
    std::fprintf(stderr, "ketmo: the program %s is missing beside %s\n", KETMO_PROGRAM_NAME, argv[0] ? argv[0] : "ketmo");
    return 127;
  }
  // Reading and writing files alone is quicker without the settings; drawing
  // (the desktop program, --render) and checking or repairing large meshes need them.
  const ketmo::CommandLineRequest request = ketmo::ParseCommandLine(argc, argv);
  const bool large = request.usageError.empty() &&
                     (request.command == ketmo::Command::Desktop || request.command == ketmo::Command::Render ||
                      request.command == ketmo::Command::Check || request.command == ketmo::Command::Repair);
  if (large) {
    ketmo::StartProgramWithAllocatorSettings(program.c_str(), argv);
  } else {
    execv(program.c_str(), argv);
  }
  std::fprintf(stderr, "ketmo: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 127;
}
