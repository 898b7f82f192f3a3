#pragma once

#include <string>

namespace ketmo {

// An OpenGL context for drawing without any display: Mesa's surfaceless EGL
// platform, a compatibility-profile context and a pixel buffer of the given
// size with RGBA and the deepest depth buffer offered (32 bits asked for).
// While it lives and Create succeeded, it is current on this thread.
class HeadlessGlContext {
 public:
  HeadlessGlContext() = default;
  ~HeadlessGlContext();
  HeadlessGlContext(const HeadlessGlContext&) = delete;
  HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

  // False, with a reason in Error(), when no such context can be had.
  bool Create(int width, int height);
  const std::string& Error() const { return m_error; }

 private:
  void* m_display = nullptr;
  void* m_context = nullptr;
  void* m_surface = nullptr;
  std::string m_error;
};

}  // namespace ketmo
