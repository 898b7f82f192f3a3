// The desktop program in a Wayland session: run by under_weston.sh inside a
// compositor of its own with QT_QPA_PLATFORM=wayland. The window gets its
// decorations from the toolkit, the view draws through EGL, and what the
// compositor shows is read back with its own screenshot client.
#include <QDir>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "app_fixture.h"
#include "res/commands.h"

namespace {

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Lit faces in the default blue: little red and green, much blue.
bool IsFace(const QColor& c) { return c.red() < 80 && c.green() < 80 && c.blue() > 100; }

int FacePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += IsFace(image.pixelColor(x, y)) ? 1 : 0;
  }
  return count;
}

// The whole output as the compositor shows it, taken by weston-screenshooter
// (allowed by the compositor's --debug) in a folder of its own; a copy is
// kept under KETMO_SHOT_DIR when that is set, to be looked at.
QImage CompositorScreenshot(const TempDir& folder, const QString& keepAs) {
  const QString into = QString::fromStdString(folder.File("shots"));
  QDir().mkpath(into);
  QProcess shooter;
  shooter.setWorkingDirectory(into);
  shooter.start("weston-screenshooter", {});
  // The event loop keeps running meanwhile: the window goes on answering the compositor.
  for (int i = 0; i < 400 && shooter.state() != QProcess::NotRunning; ++i) QTest::qWait(50);
  if (shooter.state() != QProcess::NotRunning) {
    shooter.kill();
    shooter.waitForFinished();
    ADD_FAILURE() << "weston-screenshooter did not finish";
    return {};
  }
  const QStringList shots = QDir(into).entryList({"wayland-screenshot-*.png"}, QDir::Files);
  if (shots.size() != 1) {
    ADD_FAILURE() << "weston-screenshooter left " << shots.size() << " pictures: "
                  << shooter.readAllStandardError().toStdString();
    return {};
  }
  const QString path = into + "/" + shots[0];
  if (const char* keep = std::getenv("KETMO_SHOT_DIR"); keep && *keep) {
    QDir().mkpath(keep);
    QFile::remove(QString(keep) + "/" + keepAs);
    QFile::copy(path, QString(keep) + "/" + keepAs);
  }
  const QImage screen = Rgb(QImage(path));
  // The next picture is then the only one.
  QFile::remove(path);
  return screen;
}

// The window's frames pass through OpenGL on their way to the compositor,
// which moves a colour by a step or two.
bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

// Where the window's content stands in the compositor's output: the place
// that shows the window's own picture of the row `row` best, if any does.
std::optional<QPoint> ContentOrigin(const QImage& screen, const QImage& own, int row) {
  const QRgb* wanted = reinterpret_cast<const QRgb*>(own.constScanLine(row));
  const int width = own.width();
  // A few pixels may differ more (the text's smoothing): anything more is another place.
  int fewest = width / 50 + 1;
  std::optional<QPoint> found;
  for (int y = row; y < screen.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x + width <= screen.width(); ++x) {
      int differing = 0;
      for (int i = 0; i < width && differing < fewest; ++i) differing += Near(line[x + i], wanted[i]) ? 0 : 1;
      if (differing >= fewest) continue;
      fewest = differing;
      found = QPoint(x, y - row);
    }
  }
  return found;
}

// The share of the pixels in `area` that have the colour most of them have, and that colour.
std::pair<double, QRgb> CommonColour(const QImage& screen, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ++counts[screen.pixel(x, y)];
  }
  std::pair<int, QRgb> most{0, 0};
  for (const auto& [colour, count] : counts) most = std::max(most, std::pair{count, colour});
  return {double(most.first) / (area.width() * area.height()), most.second};
}

// Whether the output shows the toolkit's decoration around the window's
// content at `origin`: a title bar as high as the window's top frame margin,
// one colour but for its title and buttons, and the same colour down both
// sides. Desktop shown there instead has the wallpaper's pattern.
bool ShowsTitleBar(const QImage& screen, const QWindow& window, QPoint origin) {
  const QMargins margins = window.frameMargins();
  const QRect content(origin, window.size());
  const QRect frame = content.marginsAdded(margins);
  if (margins.top() < 10 || margins.left() < 1 || margins.right() < 1 || !screen.rect().contains(frame)) return false;
  const auto [titleShare, titleColour] =
      CommonColour(screen, QRect(frame.left(), frame.top(), frame.width(), margins.top()));
  const auto [leftShare, leftColour] =
      CommonColour(screen, QRect(frame.left(), content.top(), margins.left(), content.height()));
  const auto [rightShare, rightColour] =
      CommonColour(screen, QRect(content.right() + 1, content.top(), margins.right(), content.height()));
  return titleShare > 0.7 && leftShare > 0.95 && rightShare > 0.95 && leftColour == titleColour &&
         rightColour == titleColour;
}

}  // namespace

class WaylandSessionTest : public AppTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "wayland")
        << "run through under_weston.sh, which sets QT_QPA_PLATFORM=wayland";
  }
  // The main window with the pawn on the command line, its mesh drawn.
  CKetmoView* StartWithPawn() {
    Start({QString(KETMO_SAMPLES_DIR "/pawn.wrl")});
    // Read once the window is on screen.
    CKetmoView* view = ActiveView();
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->m_model.elementCount > 0; }));
    return view;
  }
  static QColor Middle(CKetmoView* view) {
    const QImage picture = view->grabFramebuffer();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
  }
};

TEST_F(WaylandSessionTest, TheFileOnTheCommandLineIsDrawnAndShownByTheCompositorInADecoratedWindow) {
  CKetmoView* view = StartWithPawn();
  EXPECT_EQ(Frame()->windowTitle().toStdString(), "Ketmo - [pawn.wrl]");
  // The compositor draws no frames around windows: the toolkit's own
  // decorations (title bar with its buttons) stand around the main window.
  EXPECT_GT(Frame()->windowHandle()->frameMargins().top(), 10);
  EXPECT_FALSE(Frame()->windowFlags().testFlag(Qt::FramelessWindowHint));

  QTRY_VERIFY(IsFace(Middle(view)));
  const QImage picture = view->grabFramebuffer();
  EXPECT_EQ(picture.pixelColor(3, picture.height() - 3), QColor(Qt::white));

  // What the user sees: the compositor's output holds the mesh, once the
  // window's frames that follow the read have reached it.
  QImage screen;
  for (int shot = 0; shot < 20 && FacePixels(screen) <= 2000; ++shot) screen = CompositorScreenshot(folder, "drawn.png");
  ASSERT_FALSE(screen.isNull());
  EXPECT_GT(FacePixels(screen), 2000);
}

// A file on the command line that cannot be read is reported in a modal box:
// by then the main window is on screen with its title bar (the first frame
// the toolkit drew for it had none, and a box shown then kept it so).
TEST_F(WaylandSessionTest, AStartUpReadErrorIsShownOverAWindowWithItsTitleBar) {
  const std::string broken = folder.Write("broken.stl", "solid x\nfacet normal 0 0 1\n");
  bool exposed = false;
  QImage screen;
  QImage own;
  int menuRow = 0;
  desktop.onMessage = [&](const std::string&) {
    exposed = Frame()->windowHandle()->isExposed();
    own = Rgb(Frame()->grab().toImage());
    menuRow = Frame()->menuBar()->geometry().center().y();
    screen = CompositorScreenshot(folder, "start-up-read-error.png");
  };
  app = std::make_unique<CKetmoApp>();
  ASSERT_TRUE(app->InitInstance(std::vector<std::string>{broken}));
  QTRY_COMPARE(desktop.MessageTexts(), std::vector<std::string>{"ﾌｧｲﾙを読み込むことが出来ませんでした"});
  EXPECT_TRUE(exposed);
  ASSERT_FALSE(screen.isNull());
  // Where the menu bar is, the title bar should stand right above.
  const std::optional<QPoint> origin = ContentOrigin(screen, own, menuRow);
  ASSERT_TRUE(origin) << "the window's menu bar is not in the compositor's output";
  EXPECT_TRUE(ShowsTitleBar(screen, *Frame()->windowHandle(), *origin))
      << "content at " << origin->x() << "," << origin->y();
}

TEST_F(WaylandSessionTest, AToolbarModeChangeRedrawsTheView) {
  CKetmoView* view = StartWithPawn();
  QTRY_VERIFY(IsFace(Middle(view)));
  const int before = FacePixels(Rgb(view->grabFramebuffer()));
  QWidget* button = Frame()->ToolBar()->widgetForAction(Frame()->Action(ID_MODE_WIREFRAME));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(Checked(ID_MODE_WIREFRAME));
  // Lines only: almost nothing of the filled faces is left.
  QTRY_VERIFY(FacePixels(Rgb(view->grabFramebuffer())) < before / 10);
  // The compositor shows the new frame once the window has presented it, which
  // can be a moment after the view drew it: look again until then.
  QImage screen;
  for (int look = 0; look < 20; ++look) {
    screen = CompositorScreenshot(folder, "wireframe.png");
    if (screen.isNull() || FacePixels(screen) < before / 10) break;
    QTest::qWait(100);
  }
  ASSERT_FALSE(screen.isNull());
  EXPECT_LT(FacePixels(screen), before / 10);
}

TEST_F(WaylandSessionTest, PickingSaveImageAndTheOffScreenCopyWorkInTheWaylandContexts) {
  CKetmoView* view = StartWithPawn();
  QTRY_VERIFY(IsFace(Middle(view)));

  // Picking: in flip mode a click on the middle asks about the elements under it.
  Frame()->RunCommand(ID_ELEMENT_FLIP);
  desktop.questionAnswers = {ketmo::MessageAnswer::No, ketmo::MessageAnswer::No, ketmo::MessageAnswer::No,
                             ketmo::MessageAnswer::No};
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() / 2));
  ASSERT_FALSE(desktop.messages.empty());
  EXPECT_EQ(desktop.messages[0].text, "反転しますか？");
  Frame()->RunCommand(ID_ELEMENT_FLIP);

  // Save image writes what the view shows: once the compositor's answers to
  // the questions' windows have been handled, so that no repaint or resize
  // falls between the view's frame and the save.
  QTest::qWait(300);
  const QImage shown = Rgb(view->grabFramebuffer());
  desktop.AnswerSave(folder.File("pawn.png"), 1);
  Frame()->RunCommand(ID_FILE_SAVE);
  const QImage saved = Rgb(QImage(QString::fromStdString(folder.File("pawn.png"))));
  ASSERT_EQ(saved.size(), shown.size());
  int differing = 0;
  for (int y = 0; y < saved.height(); ++y) {
    for (int x = 0; x < saved.width(); ++x) differing += saved.pixel(x, y) != shown.pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0) << saved.pixelColor(saved.width() / 2, saved.height() / 2).name().toStdString() << " "
                          << shown.pixelColor(saved.width() / 2, saved.height() / 2).name().toStdString();

  // Copy draws the scene again in an off-screen context of its own, which
  // EGL must give on Wayland too.
  const QImage copied = Rgb(view->RenderToBitmap(view->ViewWidth(), view->ViewHeight()));
  ASSERT_EQ(copied.size(), shown.size());
  const QPoint middle(copied.width() / 2, copied.height() / 2);
  EXPECT_EQ(copied.pixelColor(middle), shown.pixelColor(middle));
  EXPECT_GT(FacePixels(copied), FacePixels(shown) * 9 / 10);
}

TEST_F(WaylandSessionTest, ExitClosesTheWindowAndEndsTheEventLoop) {
  StartWithPawn();
  bool quitting = false;
  QObject listener;
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &listener, [&] { quitting = true; });
  QTimer::singleShot(0, [&] { Frame()->RunCommand(ID_APP_EXIT); });
  // exec() returns only once the last window is gone.
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(quitting);
  EXPECT_FALSE(Frame()->isVisible());
}
