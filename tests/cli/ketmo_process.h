#pragma once

#include <string>
#include <utility>
#include <vector>

// The program run as a child process, as a shell or a build pipeline runs it.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Changes of the environment: a value "" removes the variable.
using Environment = std::vector<std::pair<std::string, std::string>>;
extern const Environment kWithoutDisplay;

// Runs the program with the arguments' bytes as they are (a file name need not
// be UTF-8) and with `environment` changes.
Outcome Ketmo(const std::vector<std::string>& arguments, const Environment& environment = {});
// The same with `input` fed to its standard input through a pipe.
Outcome KetmoFedByPipe(const std::vector<std::string>& arguments, const std::string& input,
                       const Environment& environment = {});

std::string Joined(const std::vector<std::string>& arguments);
