// Writes the application icon as a PNG of one size for the hicolor icon theme,
// drawn from the same XPM art as the window icon.
// Usage: ketmo_icon_png SIZE OUT.png
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "res/art/app_icon_16.xpm"
#include "res/art/app_icon_32.xpm"

namespace {

// The 16 and 32 pixel art is written as it is. A multiple of 32 is the 32 pixel
// art with every pixel repeated; any other size is the 32 pixel art repeated up
// to the first multiple of 32 at least twice the size, then averaged down, so
// that edges fall between pixels evenly instead of doubling every other one.
QImage IconOfSize(int size) {
  if (size == 16) return QImage(app_icon_16_xpm).convertToFormat(QImage::Format_ARGB32);
  const QImage art = QImage(app_icon_32_xpm).convertToFormat(QImage::Format_ARGB32);
  if (size == art.width()) return art;
  if (size % art.width() == 0) return art.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  int large = art.width();
  while (large < 2 * size) large += art.width();
  const QImage repeated = art.scaled(large, large, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return repeated.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SIZE OUT.png\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[1], &end, 10);
  if (*end != '\0' || size < 16 || size > 1024) {
    std::fprintf(stderr, "%s: SIZE must be 16 to 1024\n", argv[0]);
    return 2;
  }
  const QImage icon = IconOfSize(static_cast<int>(size));
  if (icon.isNull() || icon.width() != size || icon.height() != size) {
    std::fprintf(stderr, "%s: the art could not be drawn at %ld pixels\n", argv[0], size);
    return 1;
  }
  if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
