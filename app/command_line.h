#pragma once

namespace ketmo {

// Whether the arguments ask for the command line (--convert, --render,
// --info, --help, --version) rather than the desktop program.
bool IsCommandLineRequest(int argc, char** argv);
// Whether the command line asks for a picture (--render), the one command
// that draws.
bool IsRenderRequest(int argc, char** argv);

// Runs the command line: converts meshes, renders a mesh to a picture or
// prints what a file holds, without opening a window. The exit status: 0
// success, 1 a file that could not be read, 2 a usage error, 3 a file that
// could not be written.
int RunCommandLine(int argc, char** argv);

}  // namespace ketmo
