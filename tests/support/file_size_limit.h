#pragma once

#include <sys/resource.h>

#include <csignal>

// Limits the size of files this process may write, so that a write fails midway
// as on a full disk, whatever rights the test runs with.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limited = m_old;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldSignal);
  }

 private:
  rlimit m_old{};
  void (*m_oldSignal)(int);
};
