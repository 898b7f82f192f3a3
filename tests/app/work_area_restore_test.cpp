// A work area opens maximised; restoring it, by any of the ways a user has,
// leaves a view large enough to work in, to save and to copy.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComplex>
#include <functional>
#include <utility>

#include "app_fixture.h"
#include "res/commands.h"

namespace {

// Clicks the restore button among the maximised work area's controls at the
// right of the menu bar.
void ClickMenuBarRestore(CMainFrame* frame, CChildFrame*) {
  QWidget* controls = frame->menuBar()->cornerWidget(Qt::TopRightCorner);
  ASSERT_NE(controls, nullptr);
  ASSERT_TRUE(controls->isVisible());
  QStyleOptionComplex option;
  option.initFrom(controls);
  option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
  const QRect button =
      controls->style()->subControlRect(QStyle::CC_MdiControls, &option, QStyle::SC_MdiNormalButton, controls);
  ASSERT_FALSE(button.isEmpty());
  QTest::mouseClick(controls, Qt::LeftButton, {}, button.center());
}

// Restore is the first entry of the work area's system menu.
void ChooseSystemMenuRestore(CMainFrame*, CChildFrame* child) {
  ASSERT_NE(child->systemMenu(), nullptr);
  QAction* restore = child->systemMenu()->actions().value(0);
  ASSERT_NE(restore, nullptr);
  ASSERT_TRUE(restore->isEnabled());
  restore->trigger();
}

void ShowNormal(CMainFrame*, CChildFrame* child) { child->showNormal(); }

// Width and height as the test output shows them.
std::pair<int, int> Dimensions(const QSize& size) { return {size.width(), size.height()}; }

}  // namespace

class WorkAreaRestoreTest : public AppTest {
 protected:
  // The work area of the square, opened from a file.
  CChildFrame* OpenSquare() {
    Start();
    Open(WriteSquare("square.wrl", true));
    CChildFrame* child = Frame()->ActiveChild();
    EXPECT_TRUE(child->isMaximized());
    return child;
  }

  // Save image writes, and Copy puts on the clipboard, a picture of the
  // view's size showing the square.
  void ExpectSaveAndCopy(const std::string& name) {
    CKetmoView* view = ActiveView();
    const QSize size(view->ViewWidth(), view->ViewHeight());
    view->grabFramebuffer();
    desktop.AnswerSave(folder.File(name), 1);
    Frame()->RunCommand(ID_FILE_SAVE);
    EXPECT_TRUE(desktop.messages.empty()) << name;
    const QImage saved(QString::fromStdString(folder.File(name)));
    EXPECT_EQ(Dimensions(saved.size()), Dimensions(size)) << name;

    QGuiApplication::clipboard()->clear();
    Frame()->RunCommand(ID_EDIT_COPY);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(Dimensions(copied.size()), Dimensions(size)) << name;
    if (!copied.isNull()) {
      // The square is blue in the middle of the picture.
      EXPECT_GT(copied.pixelColor(copied.width() / 2, copied.height() / 2).blue(), 150) << name;
    }
  }
};

TEST_F(WorkAreaRestoreTest, EveryWayOfRestoringGivesAViewToSaveAndCopy) {
  const struct {
    const char* way;
    std::function<void(CMainFrame*, CChildFrame*)> restore;
  } ways[] = {
      {"show-normal", ShowNormal},
      {"system-menu", ChooseSystemMenuRestore},
      {"menu-bar", ClickMenuBarRestore},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    desktop.messages.clear();
    CChildFrame* child = OpenSquare();
    way.restore(Frame(), child);
    QTRY_VERIFY(!child->isMaximized());
    QCoreApplication::processEvents();

    const QSize area = Frame()->MdiArea()->viewport()->size();
    CKetmoView* view = child->View();
    EXPECT_GE(view->width(), area.width() / 3);
    EXPECT_GE(view->height(), area.height() / 3);
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(child->geometry()));
    ExpectSaveAndCopy(std::string(way.way) + ".png");

    // Maximised again, it fills the area once more.
    child->showMaximized();
    QTRY_COMPARE(child->geometry(), QRect(QPoint(0, 0), area));
    app.reset();
  }
}

TEST_F(WorkAreaRestoreTest, ARestoredWorkAreaDraggedToNothingKeepsAViewToSaveAndCopy) {
  CChildFrame* child = OpenSquare();
  child->showNormal();
  QTRY_VERIFY(!child->isMaximized());
  // The bottom right corner dragged past the top left one (the pointer
  // comes over the corner first: that chooses the resizing).
  const QPoint corner(child->width() - 2, child->height() - 2);
  // Each step is handled before the next: a slow run (sanitizers, a loaded
  // machine) must not see the press before the pointer is over the corner.
  PointerTo(child, corner);
  QTest::qWait(50);
  QTest::mousePress(child, Qt::LeftButton, {}, corner);
  QTest::qWait(20);
  for (int step = 1; step <= 10; ++step) {
    QTest::mouseMove(child, corner - (corner + QPoint(40, 40)) * step / 10);
    QTest::qWait(10);
  }
  QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(-40, -40));
  QCoreApplication::processEvents();

  QTRY_VERIFY(child->width() < Frame()->MdiArea()->viewport()->width() / 3);  // the drag took
  CKetmoView* view = child->View();
  EXPECT_GT(view->width(), 0);
  EXPECT_GT(view->height(), 0);
  ExpectSaveAndCopy("small.png");
}
