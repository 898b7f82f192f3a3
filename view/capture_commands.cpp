// The image capture commands: Save image writes the view's last frame to a
// file, Copy draws the scene once more off screen and puts it on the clipboard.
#include <GL/gl.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <memory>

#include "image/image_writers.h"
#include "image/raster_image.h"
#include "platform/desktop_services.h"
#include "platform/path_parts.h"
#include "res/strings.h"
#include "view/ketmo_view.h"
#include "view/pixel_format.h"

namespace {

// The off-screen picture's format: the view's, single-buffered.
QSurfaceFormat BitmapPixelFormat() { return ViewPixelFormat(QSurfaceFormat::SingleBuffer); }

// Sets the format on the surface and makes it; false when it cannot be had.
bool SetupBitmapPixelFormat(QOffscreenSurface& surface) {
  surface.setFormat(BitmapPixelFormat());
  surface.create();
  return surface.isValid();
}

void ShowCannotCreate(QWidget* owner) {
  ketmo::Desktop().ShowMessage(owner, ketmo::text::kCannotCreateFile, ketmo::MessageIcon::Warning,
                               ketmo::MessageButtons::Ok);
}

}  // namespace

void CKetmoView::OnSaveImage() {
  const int width = ViewWidth(), height = ViewHeight();

  ketmo::FileDialogRequest request;
  request.save = true;
  request.title = ketmo::text::kSaveImageTitle;
  request.filters = {{ketmo::text::kPngFilterName, ketmo::text::kPngFilterPattern},
                     {ketmo::text::kJpegFilterName, ketmo::text::kJpegFilterPattern},
                     {ketmo::text::kBitmapFilterName, ketmo::text::kBitmapFilterPattern}};
  request.filterIndex = 1;
  request.proposedName = ketmo::WithExtension(m_title, ".png");
  request.filterExtensions = {".png", ".jpg", ".bmp"};
  const ketmo::FileDialogResult chosen = ketmo::Desktop().RunFileDialog(this, request);
  if (!chosen.accepted) return;
  if (chosen.filterIndex < 1 || chosen.filterIndex > 3) return;
  // A name the dialog could not carry byte for byte would write another file.
  if (chosen.unusableName) {
    ShowCannotCreate(this);
    return;
  }

  // The chosen entry, not a typed extension, decides the format.
  std::string path = ketmo::WithExtension(chosen.path, request.filterExtensions[size_t(chosen.filterIndex) - 1]);
  CaptureToFile(path, width, height);
}

bool CKetmoView::CaptureToFile(std::string& path, int width, int height) {
  RasterImage image;
  if (CreateRasterImage(&image, width, height) == 0 || !context()) {
    FreeRasterImage(&image);
    ShowCannotCreate(this);
    return false;
  }
  // The frame drawn last stays in the view's framebuffer, which making the
  // context current binds for reading; rows arrive bottom first.
  makeCurrent();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
  glFlush();
  doneCurrent();
  if (SaveRasterImage(&image, path) == 0) {
    ShowCannotCreate(this);
    return false;
  }
  return true;
}

void CKetmoView::OnCopyImage() {
  const QImage picture = RenderToBitmap(ViewWidth(), ViewHeight());
  // Offered as an image (PNG among its forms) that other programs can paste.
  if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
  Redraw(true);
}

QImage CKetmoView::RenderToBitmap(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  QOffscreenSurface surface;
  if (!SetupBitmapPixelFormat(surface)) return {};
  // A context of its own, sharing nothing with the view's.
  QOpenGLContext bitmapContext;
  bitmapContext.setFormat(BitmapPixelFormat());
  if (!bitmapContext.create() || !bitmapContext.makeCurrent(&surface)) return {};

  QImage picture;
  {
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::Depth);
    fboFormat.setInternalTextureFormat(GL_RGBA8);
    QOpenGLFramebufferObject bitmap(width, height, fboFormat);
    if (bitmap.isValid() && bitmap.bind()) {
      // The lists are compiled into this context under the view's names (a
      // large mesh's second half by a context sharing this one's lists).
      InitRenderState();
      // This context knows no screen: the box is the view's, so that the
      // picture is the screen's pixel for pixel.
      const QSize box = BoxFor(width, height);
      SetViewport(width, height, box.width(), box.height());
      BuildViewLists();
      DrawScene();
      glFlush();
      // OpenGL hands the rows over bottom first; the clipboard wants the top first.
      picture = bitmap.toImage(true);
      bitmap.release();
    }
  }
  bitmapContext.doneCurrent();
  return picture;
}
