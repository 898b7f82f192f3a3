/*
 * Runs the program as a child process and gathers its exit status and everything it wrote. Both
 * public runners go through one function and differ only in whether it gets input to feed through
 * a pipe. The child's output goes to files, not pipes, so it cannot block on a full pipe while the
 * parent is still feeding it; the files are read after the child has ended.
 */
#include "ketmo_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/temp_dir.h"

const Environment kWithoutDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

namespace {

Outcome Run(const std::vector<std::string>& arguments, const std::string* input, const Environment& environment) {
  // A program that stops reading early must not end the tests with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  TempDir streams;
  const std::string out = streams.File("out"), err = streams.File("err");
  int feed[2] = {-1, -1};
  if (input && pipe(feed) != 0) return {-1, "", "no pipe"};
  const pid_t child = fork();
  if (child == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (input) {
      dup2(feed[0], 0);
      close(feed[0]);
      close(feed[1]);
    }
    // Done in the child after the fork, so the tests' own environment stays as it was.
    for (const auto& [name, value] : environment) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> argv{const_cast<char*>(KETMO_PROGRAM)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(KETMO_PROGRAM, argv.data());
    _exit(127);
  }
  if (input) {
    // With the parent's copy of the read end closed, writing fails once the child is gone instead
    // of blocking for ever.
    close(feed[0]);
    for (size_t at = 0; at < input->size();) {
      const ssize_t put = write(feed[1], input->data() + at, input->size() - at);
      if (put <= 0) break;
      at += size_t(put);
    }
    // The child sees the end of its input only when the last write end is closed, so this must
    // come before waiting.
    close(feed[1]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(out), ReadFileBytes(err)};
}

}  // namespace

Outcome Ketmo(const std::vector<std::string>& arguments, const Environment& environment) {
  return Run(arguments, nullptr, environment);
}

Outcome KetmoFedByPipe(const std::vector<std::string>& arguments, const std::string& input,
                       const Environment& environment) {
  return Run(arguments, &input, environment);
}

std::string Joined(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const std::string& argument : arguments) joined += argument + " ";
  return joined;
}
