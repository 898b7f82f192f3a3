#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Runs a piece of a test in a child process that holds no rights over files
// beyond their permission bits, so that protected files and folders refuse it
// as they refuse a user. Under root the child becomes the user nobody, since
// root writes any file whatever its bits say. The body returns a small number
// that the parent checks.
class WithoutPrivileges {
 public:
  static constexpr uid_t kNobody = 65534;
  static constexpr int kCannotDrop = 125;

  // The user the body runs as: files it must own or folders it must write
  // are given to this user with Give.
  static uid_t User() { return geteuid() == 0 ? kNobody : geteuid(); }
  static gid_t Group() { return geteuid() == 0 ? gid_t(kNobody) : getegid(); }
  static bool Give(const std::string& path) { return chown(path.c_str(), User(), Group()) == 0; }

  // The body's result, kCannotDrop when the rights could not be given up, or
  // -1 when the child did not end normally.
  template <typename Body>
  static int Run(Body body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
      if (geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
           setresuid(kNobody, kNobody, kNobody) != 0 || geteuid() == 0)) {
        _exit(kCannotDrop);
      }
      _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

// Skips the test, with the reason, when the child could not drop its rights.
#define KETMO_SKIP_IF_CANNOT_DROP(result)                                                             \
  if ((result) == WithoutPrivileges::kCannotDrop) {                                                   \
    GTEST_SKIP() << "cannot give up root's rights over files here (setuid to nobody refused), so a " \
                    "protected file or folder cannot be shown to refuse a save";                      \
  }
