/*
 * Turns the XPM images compiled into the program into Qt icons and pixmaps. Toolbar pictures are
 * cut from one strip by index, and their icons also get enlarged copies.
 */
#include "app/resource_art.h"

#include "res/art/app_icon_16.xpm"
#include "res/art/app_icon_32.xpm"
#include "res/art/doc_icon_16.xpm"
#include "res/art/doc_icon_32.xpm"
#include "res/art/toolbar.xpm"
#include "res/commands.h"

namespace ketmo {

namespace {

QIcon IconOfSizes(const char* const* large, const char* const* small) {
  QIcon icon;
  icon.addPixmap(QPixmap(large));
  icon.addPixmap(QPixmap(small));
  return icon;
}

}  // namespace

QIcon ApplicationIcon() { return IconOfSizes(app_icon_32_xpm, app_icon_16_xpm); }

QIcon WorkAreaIcon() { return IconOfSizes(doc_icon_32_xpm, doc_icon_16_xpm); }

// There is no scaling: a size of 24 gets the 32-pixel image.
QPixmap ApplicationIconPixmap(int size) { return QPixmap(size <= 16 ? app_icon_16_xpm : app_icon_32_xpm); }

QPixmap ToolbarImage(int index) {
  // Built on the first call, because a QPixmap needs the application object to exist.
  static const QPixmap strip(toolbar_xpm);
  if (index < 0 || index >= kToolbarImageCount) return {};
  // With images 16 pixels wide, index 3 starts at x = 48.
  return strip.copy(index * kToolbarImageWidth, 0, kToolbarImageWidth, kToolbarImageHeight);
}

QIcon ToolbarIcon(int index) {
  const QPixmap image = ToolbarImage(index);
  QIcon icon(image);
  if (image.isNull()) return icon;
  // Left to itself the icon smooths 16 x 15 pixels into a blur on a scaled screen.
  for (int ratio = 2; ratio <= 3; ++ratio) {
    QPixmap scaled = image.scaled(image.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Makes the 32 x 30 copy count as 16 x 15 at ratio 2, so it adds detail, not size.
    scaled.setDevicePixelRatio(ratio);
    icon.addPixmap(scaled);
  }
  return icon;
}

}  // namespace ketmo
