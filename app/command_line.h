#pragma once

#include "app/command_line_request.h"

namespace ketmo {

// Runs the command line: converts meshes, renders a mesh to a picture or
// prints what a file holds, without opening a window; or prints the help,
// the version or what is wrong with the arguments. The exit status: 0
// success, 1 a file that could not be read, 2 a usage error, 3 a file that
// could not be written.
int RunCommandLine(const CommandLineRequest& request);

}  // namespace ketmo
