#pragma once

namespace ketmo {

// Starts loading Mesa's OpenGL driver library (with the compiler it brings) on
// a helper thread and returns at once. The window's OpenGL context, made a
// little later on the window thread, then finds the library loaded instead of
// spending the start's longest single step loading it. Nothing happens when
// the library is not where Mesa keeps it; another vendor's driver is not
// affected.
void PreloadOpenGLDriver();

}  // namespace ketmo
