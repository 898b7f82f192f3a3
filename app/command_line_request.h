#pragma once

#include <map>
#include <string>
#include <vector>

namespace ketmo {

// What the program was started for.
enum class Command { Desktop, Convert, Render, Thumbnail, Info, Check, Repair, Help, Version };

// The arguments taken apart, with the files exactly as given (a file name is
// bytes; nothing here decodes it). Also used by the launcher, which starts no
// toolkit.
struct CommandLineRequest {
  Command command = Command::Desktop;
  std::vector<std::string> files;
  // The value of each option that takes one, by name without dashes ("size").
  std::map<std::string, std::string> values;
  bool fit = false;   // --fit, of --render
  bool json = false;  // --json, of --check and --repair
  bool binary = false;  // --binary, of --convert and --repair: binary STL for a .stl output
  // Why the arguments are no command: empty when they are one.
  std::string usageError;
};

// Takes the arguments apart. Every argument that starts with "-" must be a
// known option; files whose names start with "-" follow "--" (or are given
// as "./-name"). Options take their values as "--size 320x240" or
// "--size=320x240".
CommandLineRequest ParseCommandLine(int argc, const char* const* argv);

}  // namespace ketmo
