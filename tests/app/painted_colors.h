#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <set>

#include "app/link_label.h"

// The colours a widget paints at full cover, as 0x00BBGGRR: what is left of a
// grab of it once the background and the blended edges of the glyphs are set
// aside.
inline std::set<ketmo::ColorRef> PaintedColors(QWidget& widget) {
  const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  std::set<ketmo::ColorRef> colors;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qAlpha(pixel) == 255) colors.insert(ketmo::RefFromColor(QColor(pixel)));
    }
  }
  return colors;
}

inline bool Paints(QWidget& widget, ketmo::ColorRef color) { return PaintedColors(widget).count(color) > 0; }
