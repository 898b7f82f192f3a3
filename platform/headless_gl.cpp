/*
 * Builds an off-screen OpenGL context in stages, display, configuration, context, then surface,
 * and each stage needs the handle from the one before. A failing stage records a reason and
 * returns at once, leaving whatever was already made in the members. The destructor releases it
 * from there, so a failed creation needs no cleanup of its own.
 */
#include "platform/headless_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace ketmo {

namespace {

// The first configuration of the pixel buffer with at least `depth` depth bits.
bool ChooseConfig(EGLDisplay display, int depth, EGLConfig& config) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                               EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                               EGL_DEPTH_SIZE,   depth,           EGL_STENCIL_SIZE,    8,
                               EGL_NONE};
  EGLint found = 0;
  // EGL reports success even when nothing matches, so the count is checked too.
  return eglChooseConfig(display, attributes, &config, 1, &found) == EGL_TRUE && found > 0;
}

}  // namespace

bool HeadlessGlContext::Create(int width, int height) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    m_error = "EGL offers no platform displays";
    return false;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
    m_error = "no surfaceless EGL display";
    return false;
  }
  // Stored only once initialised, because the destructor takes a null display to mean there is
  // nothing to release.
  m_display = display;
  EGLConfig config = nullptr;
  // The bound API decides which kind of context eglCreateContext makes, and EGL starts out with
  // OpenGL ES. Depths are minimums, so 16 is reached only when no configuration has 24 bits or
  // more.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE || !(ChooseConfig(display, 24, config) || ChooseConfig(display, 32, config) ||
                                                  ChooseConfig(display, 16, config))) {
    m_error = "no OpenGL pixel buffer configuration";
    return false;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                      EGL_NONE};
  m_context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  // EGL_LARGEST_PBUFFER is not requested, so a size too large fails instead of yielding a smaller
  // buffer.
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  m_surface = m_context ? eglCreatePbufferSurface(display, config, surfaceAttributes) : EGL_NO_SURFACE;
  if (!m_context || m_surface == EGL_NO_SURFACE ||
      eglMakeCurrent(display, m_surface, m_surface, m_context) != EGL_TRUE) {
    m_error = "no OpenGL context for a pixel buffer of that size";
    return false;
  }
  return true;
}

HeadlessGlContext::~HeadlessGlContext() {
  if (!m_display) return;
  // EGL puts off destroying a context or surface that is still current, so both are let go first.
  // This acts on the calling thread only, which should be the one that ran Create.
  eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m_surface) eglDestroySurface(m_display, m_surface);
  if (m_context) eglDestroyContext(m_display, m_context);
  eglTerminate(m_display);
}

}  // namespace ketmo
