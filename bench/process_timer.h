#pragma once

#include <string>
#include <vector>

// Runs a program as a whole process, its output discarded, and measures it.
struct ProcessRun {
  bool ok = false;       // started and exited with status 0
  double seconds = 0;    // wall-clock time from fork to exit
  double peakMiB = 0;    // the child's peak resident memory
};

ProcessRun RunProcess(const std::vector<std::string>& argv);

bool ProgramExists(const std::string& name);
