// The view on a scaled screen: the mesh keeps its share of the view, a click
// picks what is under the pointer and a drag moves by logical pixels. These
// hold at every device pixel ratio; tests/view/CMakeLists.txt runs them again
// with QT_SCALE_FACTOR set.
#include <QCoreApplication>
#include <QMouseEvent>

#include "view_fixture.h"

namespace {

class ScaledScreenTest : public ViewTest {
 protected:
  // A mouse event at logical position `at`, as the window system delivers it.
  static void Send(CKetmoView& view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
  }
  // The logical pixel where the mesh point (x, y) is drawn in a 600 x 400 view
  // with the initial camera: the unit square spans 350 pixels around the middle.
  static QPoint LogicalPixelOf(double x, double y) { return {int(300 + 350 * (x - 0.5)), int(200 - 350 * (y - 0.5))}; }
};

TEST_F(ScaledScreenTest, RunsAtTheRatioTheEnvironmentAsks) {
  auto view = NewView(600, 400);
  const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
  const double ratio = asked.isEmpty() ? 1.0 : asked.toDouble();
  EXPECT_DOUBLE_EQ(view->devicePixelRatioF(), ratio);
  EXPECT_EQ(view->ViewWidth(), int(600 * ratio + 0.5));
}

TEST_F(ScaledScreenTest, TheMeshTakesItsShareOfTheViewAndCopyShowsItPixelForPixel) {
  auto view = NewView(600, 400);
  MeshModel square = FrontSquare();
  view->SetMesh(square);
  const QImage frame = Frame(*view);
  const double ratio = view->devicePixelRatioF();
  ASSERT_EQ(frame.size(), QSize(view->ViewWidth(), view->ViewHeight()));
  // The square's extent through the middle, across and up: 350 logical pixels at zoom 100.
  const QColor back = frame.pixelColor(0, 0);
  int across = 0, up = 0;
  for (int x = 0; x < frame.width(); ++x) across += frame.pixelColor(x, frame.height() / 2) != back ? 1 : 0;
  for (int y = 0; y < frame.height(); ++y) up += frame.pixelColor(frame.width() / 2, y) != back ? 1 : 0;
  EXPECT_NEAR(across, 350 * ratio, 2);
  EXPECT_NEAR(up, 350 * ratio, 2);
  // Drawn off screen at the view's framebuffer size: the screen's picture.
  const QImage copy = view->RenderToBitmap(view->ViewWidth(), view->ViewHeight()).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(copy, frame);
}

TEST_F(ScaledScreenTest, AClickFlipsTheElementUnderThePointer) {
  // The unit square as two triangles: element 0 below its diagonal x + y = 1, element 1 above.
  const struct {
    double x, y;
    int flipped;  // -1: none
  } cases[] = {{0.2, 0.2, 0}, {0.1, 0.85, 0}, {0.8, 0.8, 1}, {0.9, 0.3, 1}, {-0.1, 0.5, -1}, {0.5, 1.1, -1}};
  auto view = NewView(600, 400);
  view->OnElementFlip();
  for (const auto& c : cases) {
    MeshModel square = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 3}, {1, 2, 3}});
    const MeshElement before[2] = {square.elements[0], square.elements[1]};
    view->SetMesh(square);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, LogicalPixelOf(c.x, c.y));
    for (int e = 0; e < 2; ++e) {
      const bool flipped = view->m_model.elements[e].indices[1] != before[e].indices[1];
      EXPECT_EQ(flipped, e == c.flipped) << c.x << "," << c.y << " element " << e;
    }
  }
}

TEST_F(ScaledScreenTest, ADragTurnsZoomsAndPansByLogicalPixels) {
  const struct {
    Qt::MouseButton button;
    QPoint by;
    double turned;  // the rotation's sine about the vertical axis
    double zoom, panX, panY;
  } cases[] = {
      {Qt::LeftButton, {30, 0}, 0.5, 100, 0, 0},  // 30 pixels, 30 degrees
      {Qt::MiddleButton, {0, -60}, 0, 120, 0, 0},
      {Qt::RightButton, {30, 0}, 0, 100, 0.1, 0},
      {Qt::RightButton, {0, 30}, 0, 100, 0, -0.1},
  };
  auto view = NewView(600, 400);
  for (const auto& c : cases) {
    view->ResetView();
    const QPoint from(100, 100);
    Send(*view, QEvent::MouseButtonPress, from, c.button, c.button);
    Send(*view, QEvent::MouseMove, from, Qt::NoButton, c.button);
    Send(*view, QEvent::MouseMove, from + c.by, Qt::NoButton, c.button);
    EXPECT_NEAR(view->m_rotation[8], c.turned, 1e-6) << c.button;
    EXPECT_NEAR(view->m_zoom, c.zoom, 1e-9) << c.button;
    EXPECT_NEAR(view->m_translate[0], c.panX, 1e-12) << c.button;
    EXPECT_NEAR(view->m_translate[1], c.panY, 1e-12) << c.button;
    Send(*view, QEvent::MouseButtonRelease, from + c.by, c.button, Qt::NoButton);
  }
}

}  // namespace
