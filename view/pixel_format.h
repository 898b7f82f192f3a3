#pragma once

#include <QSurfaceFormat>

// The pixel format the view draws in, on screen (double-buffered) and off
// screen (single-buffered): RGBA with 8 bits a channel, a 32-bit depth buffer
// (the closest available is taken), the compatibility profile.
inline QSurfaceFormat ViewPixelFormat(QSurfaceFormat::SwapBehavior buffers) {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setRedBufferSize(8);
  format.setGreenBufferSize(8);
  format.setBlueBufferSize(8);
  format.setDepthBufferSize(32);
  format.setSwapBehavior(buffers);
  return format;
}
