// The time of the first painted frame with a mesh, for the start-up benchmark.
#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "view/ketmo_view.h"

namespace {

// Seconds since the process started, from the kernel's start time of the
// process (which a restart through exec keeps).
double SecondsSinceProcessStart() {
  std::ifstream statFile("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  // Field 22 (starttime) is the 20th after the command name.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const double started = std::strtod(field.c_str(), nullptr) / double(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - started;
}

}  // namespace

void CKetmoView::ReportFirstPaint() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  const char* wanted = std::getenv("KETMO_REPORT_FIRST_PAINT");
  if (!wanted || std::string(wanted) != "1") return;
  glFinish();  // the frame is drawn, not only queued
  std::fprintf(stderr, "first-paint-seconds %.3f\n", SecondsSinceProcessStart());
}
