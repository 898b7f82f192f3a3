#pragma once

#include <functional>
#include <string>

namespace ketmo {

// What the `ketmo` launcher knows of where it was started from, and the two
// questions it asks the file system; the launcher fills it from its process.
struct LauncherOrigin {
  // /proc/self/exe read; empty when there is no /proc (some sandboxes and
  // chroots), and then argv[0] is all there is to go by.
  std::string selfExe;
  std::string argv0;
  // PATH, searched as execvp searches it when argv[0] is a bare name.
  std::string searchPath;
  std::function<bool(const std::string& path)> canExecute;
  // The path made absolute with every link resolved (realpath); empty when
  // there is nothing at the path.
  std::function<std::string(const std::string& path)> resolve;
};

// Where the program may live: its name beside the launcher in a build; the
// same file from the installed bin folder (relative to the launcher); and
// where the install prefix the launcher was built for puts it.
struct ProgramPlaces {
  std::string name;
  std::string installedFromLauncher;
  std::string installedPath;
};

// The launcher itself: /proc/self/exe, otherwise argv[0] (a path as given, a
// bare name found in PATH) with its links resolved; empty when neither tells.
std::string LocateLauncher(const LauncherOrigin& origin);

// The program to start: beside the launcher, then in the private folder
// relative to it; when the launcher knows itself only from argv[0], or not at
// all, the installed path after those. Empty when none can be executed.
std::string LocateProgram(const LauncherOrigin& origin, const ProgramPlaces& places);

}  // namespace ketmo
