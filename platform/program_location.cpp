#include "platform/program_location.h"

#include <vector>

#include "platform/path_parts.h"

namespace ketmo {

namespace {

// The first PATH entry holding an executable `name`; an empty entry is the
// current folder, as for execvp.
std::string SearchPath(const LauncherOrigin& origin, const std::string& name) {
  size_t start = 0;
  while (start <= origin.searchPath.size()) {
    size_t end = origin.searchPath.find(':', start);
    if (end == std::string::npos) end = origin.searchPath.size();
    const std::string folder = origin.searchPath.substr(start, end - start);
    const std::string candidate = folder.empty() ? name : folder + "/" + name;
    if (origin.canExecute(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

std::string LocateLauncher(const LauncherOrigin& origin) {
  if (!origin.selfExe.empty()) return origin.selfExe;
  if (origin.argv0.empty()) return {};
  const std::string given =
      origin.argv0.find('/') != std::string::npos ? origin.argv0 : SearchPath(origin, origin.argv0);
  return given.empty() ? std::string() : origin.resolve(given);
}

std::string LocateProgram(const LauncherOrigin& origin, const ProgramPlaces& places) {
  std::vector<std::string> candidates;
  if (const std::string launcher = LocateLauncher(origin); !launcher.empty()) {
    const std::string folder = SplitPath(launcher).directory;
    candidates = {folder + places.name, folder + places.installedFromLauncher};
  }
  // /proc names the launcher for certain: a build's launcher never starts an
  // installed program in place of the build's own.
  if (origin.selfExe.empty()) candidates.push_back(places.installedPath);
  for (const std::string& candidate : candidates) {
    if (origin.canExecute(candidate)) return candidate;
  }
  return {};
}

}  // namespace ketmo
