#include "platform/program_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace {

// A file system of a build, an install under /opt/k with a link to its
// launcher in ~/bin, a launcher alone in /tmp/lone, and the install prefix
// the launcher was built for; the current folder is the build's app folder.
const std::string kCurrentFolder = "/home/ann/build/app";
const std::set<std::string> kExecutables = {
    "/home/ann/build/app/ketmo",         "/home/ann/build/app/ketmo-program",
    "/opt/k/bin/ketmo",                  "/opt/k/libexec/ketmo/ketmo-program",
    "/tmp/lone/ketmo",                   "/usr/local/libexec/ketmo/ketmo-program",
    "/usr/bin/ls",
};
const std::map<std::string, std::string> kLinks = {{"/home/ann/bin/ketmo", "/opt/k/bin/ketmo"}};
const ketmo::ProgramPlaces kPlaces = {"ketmo-program", "../libexec/ketmo/ketmo-program",
                                      "/usr/local/libexec/ketmo/ketmo-program"};

std::string Absolute(const std::string& path) {
  const std::filesystem::path absolute = path.starts_with('/') ? path : kCurrentFolder + "/" + path;
  return absolute.lexically_normal().string();
}

ketmo::LauncherOrigin Origin(const std::string& selfExe, const std::string& argv0, const std::string& searchPath,
                             const std::set<std::string>& executables) {
  ketmo::LauncherOrigin origin;
  origin.selfExe = selfExe;
  origin.argv0 = argv0;
  origin.searchPath = searchPath;
  origin.canExecute = [executables](const std::string& path) {
    const std::string absolute = Absolute(path);
    return executables.contains(absolute) || kLinks.contains(absolute);
  };
  origin.resolve = [executables](const std::string& path) {
    std::string absolute = Absolute(path);
    if (const auto link = kLinks.find(absolute); link != kLinks.end()) absolute = link->second;
    return executables.contains(absolute) ? absolute : std::string();
  };
  return origin;
}

TEST(ProgramLocation, FindsTheProgramFromProcOrElseFromArgv0AndPath) {
  const struct {
    const char* selfExe;
    const char* argv0;
    const char* searchPath;
    const char* program;
  } cases[] = {
      // /proc answers: it wins over argv[0], and nothing else is tried.
      {"/home/ann/build/app/ketmo", "/opt/k/bin/ketmo", "/opt/k/bin", "/home/ann/build/app/ketmo-program"},
      {"/opt/k/bin/ketmo", "ketmo", "/home/ann/build/app", "/opt/k/libexec/ketmo/ketmo-program"},
      {"/tmp/lone/ketmo", "ketmo", "/usr/bin", ""},
      // No /proc: argv[0] with a slash, absolute or relative to the current
      // folder, its links resolved.
      {"", "/home/ann/build/app/ketmo", "/opt/k/bin", "/home/ann/build/app/ketmo-program"},
      {"", "./ketmo", "/opt/k/bin", "/home/ann/build/app/ketmo-program"},
      {"", "../../bin/ketmo", "/home/ann/build/app", "/opt/k/libexec/ketmo/ketmo-program"},
      // A bare name: the first PATH folder that holds it; an empty entry is
      // the current folder.
      {"", "ketmo", "/usr/bin:/opt/k/bin:/home/ann/build/app", "/opt/k/libexec/ketmo/ketmo-program"},
      {"", "ketmo", "/usr/bin::/opt/k/bin", "/home/ann/build/app/ketmo-program"},
      {"", "ketmo", "", "/home/ann/build/app/ketmo-program"},
      {"", "ketmo", "/usr/bin:/home/ann/bin", "/opt/k/libexec/ketmo/ketmo-program"},
      // Nothing beside what argv[0] names, or argv[0] leads nowhere: the
      // installed path.
      {"", "/tmp/lone/ketmo", "/opt/k/bin", "/usr/local/libexec/ketmo/ketmo-program"},
      {"", "ketmo", "/usr/bin:/sbin", "/usr/local/libexec/ketmo/ketmo-program"},
      {"", "/gone/ketmo", "/opt/k/bin", "/usr/local/libexec/ketmo/ketmo-program"},
      {"", "", "/opt/k/bin", "/usr/local/libexec/ketmo/ketmo-program"},
  };
  for (const auto& c : cases) {
    const std::string found = ketmo::LocateProgram(Origin(c.selfExe, c.argv0, c.searchPath, kExecutables), kPlaces);
    // Paths relative to the launcher keep their "..": compared as the file they name.
    EXPECT_EQ(found.empty() ? found : Absolute(found), c.program)
        << "/proc: '" << c.selfExe << "' argv[0]: '" << c.argv0 << "' PATH: '" << c.searchPath << "'";
  }
}

TEST(ProgramLocation, FindsNothingWhenNoPlaceHoldsTheProgram) {
  std::set<std::string> withoutInstall = kExecutables;
  withoutInstall.erase("/usr/local/libexec/ketmo/ketmo-program");
  EXPECT_EQ(ketmo::LocateProgram(Origin("", "ketmo", "/usr/bin", withoutInstall), kPlaces), "");
  EXPECT_EQ(ketmo::LocateProgram(Origin("", "/tmp/lone/ketmo", "/usr/bin", withoutInstall), kPlaces), "");
}

}  // namespace
