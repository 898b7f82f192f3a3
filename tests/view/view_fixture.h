#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "support/mesh_fixtures.h"
#include "view/ketmo_view.h"

// The unit square as its first and its last element, lower left and upper
// right half, with collapsed elements between them.
inline MeshModel SquareAmongMany(int count) {
  MeshModel model;
  AllocateMesh(model, 4, count);
  const MeshNode corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int i = 0; i < 4; ++i) model.nodes[i] = corners[i];
  model.elements[0] = {{0, 1, 3, 0}, 3};
  for (int e = 1; e < count - 1; ++e) model.elements[e] = {{0, 0, 0, 0}, 3};
  model.elements[count - 1] = {{1, 2, 3, 0}, 3};
  model.nodeCount = 4;
  model.elementCount = count;
  return model;
}

// A shown view of a fixed size, and what it draws.
class ViewTest : public ::testing::Test {
 protected:
  std::unique_ptr<CKetmoView> NewView(int width = 600, int height = 400) {
    auto view = std::make_unique<CKetmoView>();
    view->resize(width, height);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
  }
  static QImage Frame(CKetmoView& view) { return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
  // Whether a pixel within `radius` of (x, y) satisfies the test.
  static bool Near(const QImage& image, int x, int y, int radius, const std::function<bool(QColor)>& test) {
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        if (image.valid(x + dx, y + dy) && test(image.pixelColor(x + dx, y + dy))) return true;
      }
    }
    return false;
  }
  static bool IsWhite(QColor c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; }
  static bool IsLightBlue(QColor c) { return c.red() < 30 && c.green() > 225 && c.blue() > 225; }
  static bool IsLitBlue(QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() > 150; }
  static bool IsDark(QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() < 40; }
};
