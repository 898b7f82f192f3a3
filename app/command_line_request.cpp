// Which of the program's two faces the arguments ask for; also used by the
// launcher, which starts no toolkit.
#include "app/command_line.h"

#include <cstring>

namespace ketmo {

namespace {

constexpr const char* kRequestOptions[] = {"--convert", "--render", "--info", "--help", "--version", "-h", "-v"};

}  // namespace

bool IsCommandLineRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    for (const char* option : kRequestOptions) {
      if (std::strcmp(argv[i], option) == 0) return true;
    }
  }
  return false;
}

bool IsRenderRequest(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--render") == 0) return true;
  }
  return false;
}

}  // namespace ketmo
