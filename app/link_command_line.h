#pragma once

#include <string>
#include <vector>

namespace ketmo {

// The argument list that opens `target` with a command registered for HTML
// documents: the command is cut at its placeholder ("%1" in quotes or not,
// or the first of the desktop's field codes %u %U %f %F), split as the
// desktop's Exec lines quote their arguments, and the target follows as an
// argument of its own, whatever blanks or quotes it holds.
std::vector<std::string> HandlerArguments(const std::string& command, const std::string& target);

// The arguments of a command line: blanks separate, double quotes group, and
// inside quotes a backslash takes the next of " ` $ \ literally. No shell
// sees the line.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace ketmo
