// What a Linux desktop program is expected to do beyond its menus: files
// dropped on the window open, edits are undone and redone from the keyboard,
// and a long read shows its progress and can be stopped.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <thread>

#include "app_fixture.h"
#include "mesh/obj_writer.h"
#include "mesh/threemf_writer.h"
#include "res/commands.h"
#include "view/read_with_progress.h"

namespace {

std::vector<std::vector<int32_t>> Elements(const CKetmoView& view) {
  std::vector<std::vector<int32_t>> elements;
  for (int32_t e = 0; e < view.m_model.elementCount; ++e) {
    const MeshElement& element = view.m_model.elements[e];
    elements.emplace_back(element.indices, element.indices + element.cornerCount);
  }
  return elements;
}

}  // namespace

class DesktopExtrasTest : public AppTest {
 protected:
  // Drags the files over the main window and drops them; whether the window accepted the drag.
  bool Drop(const QStringList& urls) {
    QMimeData data;
    QList<QUrl> list;
    for (const QString& url : urls) list << QUrl(url);
    data.setUrls(list);
    const QPoint at = Frame()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Frame(), &drop);
    return true;
  }
  QString Local(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)).toString(); }
  // A key pressed in the active work area, as a user types it. Shortcuts
  // need the window to be the active one; on a display shared with other
  // tests' windows and without a window manager the focus may move at any
  // time, so the window is made the active one for each key.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QApplication::setActiveWindow(Frame());
    QTest::keyClick(Frame()->windowHandle(), key, modifiers);
  }
};

TEST_F(DesktopExtrasTest, ADroppedNameThatIsNotUtf8OpensTheFileItNames) {
  CMainFrame* frame = Start();
  const std::string name = "sjis_\x83V.stl";
  WriteSquare(name, false);
  // What a file manager offers: the name's bytes percent-encoded.
  const QString url = QString::fromLatin1(QUrl::fromLocalFile(QString::fromStdString(folder.Path())).toEncoded()) +
                      "/sjis_%83V.stl";
  ASSERT_TRUE(Drop({url}));
  ASSERT_EQ(frame->Children().size(), 1u);
  EXPECT_EQ(ActiveView()->m_model.elementCount, 2);
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(DesktopExtrasTest, DroppedFilesOpenLikeFilesOnTheCommandLine) {
  CMainFrame* frame = Start();
  // One file: into the empty active work area.
  ASSERT_TRUE(Drop({Local(WriteSquare("one.stl", false))}));
  ASSERT_EQ(frame->Children().size(), 1u);
  EXPECT_EQ(ActiveView()->m_title, "one.stl");

  // Two files: the active work area has a mesh, so each opens a work area of its own.
  ASSERT_TRUE(Drop({Local(WriteSquare("two.wrl", true)), Local(WriteSquare("three.stl", false))}));
  const std::vector<CChildFrame*> children = frame->Children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[1]->View()->m_title, "two.wrl");
  EXPECT_EQ(children[2]->View()->m_title, "three.stl");
  EXPECT_EQ(children[0]->View()->m_title, "one.stl");

  // A file that is no mesh: the message, and no work area left behind.
  ASSERT_TRUE(Drop({Local(folder.Write("notes.txt", "not a mesh"))}));
  EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{"ﾌｧｲﾙを読み込むことが出来ませんでした"});
  QTRY_COMPARE(frame->Children().size(), size_t(3));

  // A file that loads after one that does not: its work area is in front.
  frame->MdiArea()->setActiveSubWindow(children[0]);
  ASSERT_TRUE(Drop({Local(WriteSquare("four.wrl", true)), Local(folder.Write("broken.stl", "solid x\n"))}));
  QTRY_COMPARE(frame->Children().size(), size_t(4));
  EXPECT_EQ(ActiveView()->m_title, "four.wrl");
  EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), frame->ActiveChild());

  // Only local files are accepted.
  EXPECT_FALSE(Drop({"https://example.com/part.stl"}));
  EXPECT_FALSE(Drop({Local(folder.File("one.stl")), "https://example.com/part.stl"}));
}

TEST_F(DesktopExtrasTest, UndoAndRedoWalkBackAndForthThroughFlipsAndDeletions) {
  Start();
  CKetmoView* view = ActiveView();
  MeshModel mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                            {{0, 1, 2}, {0, 1, 2, 3}, {1, 4, 5}, {1, 4, 5, 2}, {2, 3, 0}});
  view->SetMesh(mesh);
  const struct {
    int32_t mode;
    uint32_t element;
  } steps[] = {{EditFlip, 1},   {EditDelete, 0}, {EditFlip, 2}, {EditDelete, 3},
               {EditDelete, 1}, {EditDelete, 0}, {EditFlip, 0}, {EditDelete, 0}};
  std::vector<std::vector<std::vector<int32_t>>> before;
  for (const auto& step : steps) {
    before.push_back(Elements(*view));
    view->m_editMode = step.mode;
    view->ConfirmPicked(1, &step.element);
  }
  const std::vector<std::vector<int32_t>> last = Elements(*view);
  ASSERT_TRUE(last.empty());  // every element deleted
  EXPECT_FALSE(Enabled(ID_SAVE_DATA));

  // Ctrl+Z back to the start, each step restoring the mesh as it was before it.
  for (size_t k = std::size(steps); k-- > 0;) {
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Elements(*view), before[k]) << "undo of step " << k;
    EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(),
              "要素：" + QString("%1").arg(before[k].size(), 8, 10, QChar('0')).toStdString());
  }
  EXPECT_FALSE(view->UndoEdit());
  EXPECT_TRUE(Enabled(ID_SAVE_DATA));

  // Ctrl+Y and Ctrl+Shift+Z forward again.
  for (size_t k = 0; k < std::size(steps); ++k) {
    if (k % 2 == 0) {
      Key(Qt::Key_Y, Qt::ControlModifier);
    } else {
      Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(Elements(*view), k + 1 < std::size(steps) ? before[k + 1] : last) << "redo of step " << k;
  }
  EXPECT_FALSE(view->RedoEdit());

  // The display modes leave the history alone; a load clears it.
  Key(Qt::Key_Z, Qt::ControlModifier);
  Frame()->RunCommand(ID_MODE_WIREFRAME);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Elements(*view), before[std::size(steps) - 2]);
  Open(WriteSquare("fresh.wrl", true));
  EXPECT_FALSE(view->UndoEdit());
  EXPECT_EQ(view->m_model.elementCount, 1);
}

TEST_F(DesktopExtrasTest, ALongReadShowsItsProgressAndEscapeStopsItLeavingTheWorkAreaAsItWas) {
  CMainFrame* frame = Start();
  Open(WriteSquare("square.wrl", true));
  CKetmoView* view = ActiveView();
  const std::string big = WriteSquare("big.stl", false);

  // The read stands still at 42% until it is asked to stop, as a long one would.
  ketmo::SetProgressDelayForTesting(0);
  ketmo::SetBeforeReadForTesting([](ReadObserver& observer) {
    for (int waited = 0; waited < 20000 && observer.Continue(0.42); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  QString shownWhileReading;
  bool triedToClose = false;
  QTimer::singleShot(300, [&] {
    shownWhileReading = g_pStatusBar->MessageText();
    // Input is held back meanwhile: the window does not close.
    triedToClose = true;
    frame->close();
    Key(Qt::Key_Escape, Qt::NoModifier);
  });
  Open(big);
  ketmo::SetBeforeReadForTesting(nullptr);

  EXPECT_EQ(shownWhileReading, "読み込み中... 42%");
  EXPECT_TRUE(triedToClose);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(desktop.MessageTexts().empty());
  EXPECT_EQ(g_pStatusBar->MessageText(), "ﾚﾃﾞｨ");
  EXPECT_EQ(ActiveView(), view);
  EXPECT_EQ(view->m_title, "square.wrl");
  EXPECT_EQ(view->m_model.nodeCount, 4);
  EXPECT_EQ(view->m_model.elementCount, 1);
  EXPECT_EQ(Pane(ID_INDICATOR_NODES), "節点：00000004");
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS), "要素：00000001");
  QTRY_COMPARE(frame->ActiveChild()->windowTitle(), QString("square.wrl"));

  // A read that is let run ends as a quick one does.
  Open(big);
  ketmo::SetProgressDelayForTesting(-1);
  EXPECT_EQ(view->m_title, "big.stl");
  EXPECT_EQ(view->m_model.elementCount, 2);
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS), "要素：00000002");
  EXPECT_EQ(g_pStatusBar->MessageText(), "ﾚﾃﾞｨ");
  EXPECT_TRUE(desktop.MessageTexts().empty());
}

TEST_F(DesktopExtrasTest, DroppedObjAnd3mfFilesOpenAsTheirFormats) {
  CMainFrame* frame = Start();
  MeshModel square = FrontSquare();
  const std::string obj = folder.File("square.obj"), package = folder.File("square.3mf");
  ASSERT_EQ(WriteObj(obj.c_str(), square), 0);
  ASSERT_EQ(Write3mf(package.c_str(), square), 0);
  FreeMesh(square);
  ASSERT_TRUE(Drop({Local(obj), Local(package)}));
  const std::vector<CChildFrame*> children = frame->Children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_TRUE(desktop.messages.empty());
  // OBJ keeps the quadrilateral; 3MF holds triangles only.
  EXPECT_EQ(children[0]->View()->m_title, "square.obj");
  EXPECT_EQ(children[0]->View()->m_model.elementCount, 1);
  EXPECT_EQ(children[1]->View()->m_title, "square.3mf");
  EXPECT_EQ(children[1]->View()->m_model.elementCount, 2);
  EXPECT_EQ(ActiveView(), children[1]->View());
}
