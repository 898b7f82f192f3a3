#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Runs `action` once the shown top-level `window` is on screen with its
// title bar: after its first exposure and one more whole frame, painted just
// before the action. On Wayland the toolkit draws the title bar into the
// window's own frames, and the first frame after the exposure came out
// without it (seen under weston with Mesa's software OpenGL); a modal box
// shown then kept the window so until it closed. A platform that never
// reports the exposure still gets the action, `fallback` after the call.
// Nothing runs once the window is gone.
void RunOnceOnScreen(QWidget& window, std::chrono::milliseconds fallback, std::function<void()> action);
