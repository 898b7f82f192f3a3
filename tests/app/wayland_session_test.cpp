// The desktop program in a Wayland session: run by under_weston.sh inside a
// compositor of its own with QT_QPA_PLATFORM=wayland. The window gets its
// decorations from the toolkit, the view draws through EGL, and what the
// compositor shows is read back with its own screenshot client.
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cstdlib>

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
  return Rgb(QImage(path));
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
    CKetmoView* view = ActiveView();
    EXPECT_GT(view->m_model.elementCount, 0);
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

  // What the user sees: the compositor's output holds the mesh.
  const QImage screen = CompositorScreenshot(folder, "drawn.png");
  ASSERT_FALSE(screen.isNull());
  EXPECT_GT(FacePixels(screen), 2000);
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
  const QImage screen = CompositorScreenshot(folder, "wireframe.png");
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
