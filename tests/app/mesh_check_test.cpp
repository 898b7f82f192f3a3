// The mesh check as the user meets it: the View menu's toggle with its check
// mark per work area, the summary in the message pane (its crossing count
// once the search on the worker has finished), and the Edit menu's
// orientation and clean-up, each one step of Ctrl+Z and Ctrl+Y.
#include <QApplication>
#include <QToolBar>
#include <cstring>

#include "app_fixture.h"
#include "mesh/mesh_check.h"
#include "res/commands.h"
#include "support/check_meshes.h"

namespace {

constexpr char kReady[] = "ﾚﾃﾞｨ";
constexpr char kSound[] = "問題なし";

std::vector<MeshElement> ElementArray(const CKetmoView& view) {
  return {view.m_model.elements, view.m_model.elements + view.m_model.elementCount};
}

bool SameBits(const std::vector<MeshElement>& a, const std::vector<MeshElement>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshElement)) == 0;
}

// Two quadrilaterals side by side, the right one turned, the left one twice,
// and a triangle apart with two corners at one place: the right one's three
// outer edges are open; the middle edge carries three sides; the left one's
// three outer edges two sides running the same way.
MeshModel SheetWithEveryDefect() {
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {5, 0, 0}, {5, 0, 0}, {6, 1, 0}},
                  {{0, 1, 4, 3}, {4, 5, 2, 1}, {0, 1, 4, 3}, {6, 7, 8}});
}
constexpr char kEveryDefect[] = "開いた辺 3  非多様体辺 1  向き不整合 3  縮退 1  重複 1  交差 0";

// Large enough that its search for crossing elements is still running when
// the test goes on.
MeshModel LargeSphere() { return Sphere(1, 500, 250, {0, 0, 0}); }

}  // namespace

class MeshCheckTest : public AppTest {
 protected:
  CKetmoView* StartWith(MeshModel mesh) {
    Start();
    return Show(mesh);
  }
  // The mesh in the active view, as a file read would leave it.
  CKetmoView* Show(MeshModel mesh) {
    CKetmoView* view = ActiveView();
    view->SetMesh(mesh);
    view->UpdateStatusCounts();
    view->NotifyStateChanged();
    return view;
  }
  // The message pane once the active view's search for crossing elements has finished.
  std::string Shown() const {
    if (CKetmoView* view = ActiveView()) view->WaitForMeshCheck();
    return ShownNow();
  }
  static std::string ShownNow() { return g_pStatusBar->MessageText().toStdString(); }
  // See DesktopExtrasTest::Key: the window is made the active one for each key.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QApplication::setActiveWindow(Frame());
    QTest::keyClick(Frame()->windowHandle(), key, modifiers);
  }
};

TEST_F(MeshCheckTest, TheNewCommandsCarryTheirPromptsAndTooltipsAndNoButton) {
  CMainFrame* frame = Start();
  const struct {
    int id;
    const char* text;
    const char* prompt;
    const char* tooltip;
  } commands[] = {
      {ID_VIEW_MESH_CHECK, "ﾒｯｼｭの検査(&K)", "ﾒｯｼｭの問題点を表示", "ﾒｯｼｭの検査"},
      {ID_EDIT_ORIENT, "向きをそろえる(&O)", "要素の向きを隣の要素にそろえる", "向きをそろえる"},
      {ID_EDIT_REMOVE_DEGENERATE, "縮退・重複要素の削除(&D)", "縮退要素と重複要素を削除", "縮退・重複要素の削除"},
      {ID_EDIT_FILL_HOLES, "穴を埋める(&H)", "開いた辺で囲まれた穴を三角形で埋める", "穴を埋める"},
  };
  for (const auto& c : commands) {
    const QAction* action = frame->Action(c.id);
    ASSERT_NE(action, nullptr) << c.id;
    EXPECT_EQ(action->text().toStdString(), c.text);
    EXPECT_EQ(action->statusTip().toStdString(), c.prompt);
    EXPECT_EQ(action->toolTip().toStdString(), c.tooltip);
    EXPECT_EQ(action->isCheckable(), c.id == ID_VIEW_MESH_CHECK) << c.id;
    EXPECT_FALSE(frame->ToolBar()->actions().contains(action)) << c.id;
  }
}

TEST_F(MeshCheckTest, EachWorkAreaKeepsItsOwnCheckMarkAndSummary) {
  CKetmoView* first = StartWith(SheetWithEveryDefect());
  CChildFrame* firstArea = Frame()->ActiveChild();
  EXPECT_TRUE(Enabled(ID_VIEW_MESH_CHECK));
  EXPECT_FALSE(Checked(ID_VIEW_MESH_CHECK));
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  EXPECT_TRUE(Checked(ID_VIEW_MESH_CHECK));
  EXPECT_EQ(Shown(), kEveryDefect);

  // A second work area starts without the check, and without a mesh the toggle is disabled.
  Frame()->RunCommand(ID_FILE_NEW);
  CKetmoView* second = ActiveView();
  ASSERT_NE(second, first);
  EXPECT_FALSE(Enabled(ID_VIEW_MESH_CHECK));
  EXPECT_FALSE(Checked(ID_VIEW_MESH_CHECK));
  EXPECT_EQ(Shown(), kReady);
  Show(QuadrilateralCube());
  EXPECT_TRUE(Enabled(ID_VIEW_MESH_CHECK));
  EXPECT_FALSE(Checked(ID_VIEW_MESH_CHECK));
  EXPECT_EQ(Shown(), kReady);

  // Back and forth: the check mark and the pane follow the active work area.
  Frame()->MdiArea()->setActiveSubWindow(firstArea);
  EXPECT_TRUE(Checked(ID_VIEW_MESH_CHECK));
  EXPECT_EQ(Shown(), kEveryDefect);
  Frame()->MdiArea()->setActiveSubWindow(Frame()->Children()[1]);
  EXPECT_FALSE(Checked(ID_VIEW_MESH_CHECK));
  EXPECT_EQ(Shown(), kReady);
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  EXPECT_EQ(Shown(), kSound);
  EXPECT_TRUE(first->ShowsMeshCheck());

  // Off in the second: the ready text; the first keeps its check.
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  EXPECT_FALSE(Checked(ID_VIEW_MESH_CHECK));
  EXPECT_EQ(Shown(), kReady);
  EXPECT_TRUE(first->ShowsMeshCheck());

  // The last work area closed: the ready text again.
  Frame()->MdiArea()->setActiveSubWindow(firstArea);
  EXPECT_EQ(Shown(), kEveryDefect);
  Frame()->RunCommand(ID_FILE_CLOSE);
  Frame()->RunCommand(ID_FILE_CLOSE);
  QTRY_VERIFY(Frame()->Children().empty());
  EXPECT_EQ(Shown(), kReady);
}

TEST_F(MeshCheckTest, ThePromptOfAButtonTakesThePlaceOfTheSummaryForAWhile) {
  StartWith(FrontSquare());
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  const std::string open = "開いた辺 4  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 0";
  EXPECT_EQ(Shown(), open);
  QWidget* button = Frame()->ToolBar()->widgetForAction(Frame()->Action(ID_FILE_OPEN));
  PointerTo(button, button->rect().center());
  QTRY_COMPARE(Shown(), std::string("ﾌｧｲﾙを開く"));
  PointerTo(Frame()->MdiArea(), Frame()->MdiArea()->rect().center());
  QTRY_COMPARE(Shown(), open);
}

TEST_F(MeshCheckTest, TheSummaryFollowsEveryChangeOfTheMeshAtOnce) {
  CKetmoView* view = StartWith(QuadrilateralCube());
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  EXPECT_EQ(Shown(), kSound);
  const std::string turned = "開いた辺 0  非多様体辺 0  向き不整合 4  縮退 0  重複 0  交差 0";
  const std::string holed = "開いた辺 4  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 0";

  // A flip of the front face, its undo and redo.
  view->m_editMode = EditFlip;
  const uint32_t front = 1;
  view->ConfirmPicked(1, &front);
  EXPECT_EQ(Shown(), turned);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(), kSound);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Shown(), turned);
  Key(Qt::Key_Z, Qt::ControlModifier);

  // A deletion and its undo.
  view->m_editMode = EditDelete;
  view->ConfirmPicked(1, &front);
  EXPECT_EQ(Shown(), holed);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(), kSound);

  // A file read into the view is checked as it comes (the square of the
  // file: two triangles, four open edges).
  Open(WriteSquare("square.stl", false));
  ASSERT_EQ(view->m_model.elementCount, 2);
  EXPECT_EQ(Shown(), holed);
  EXPECT_TRUE(Checked(ID_VIEW_MESH_CHECK));

  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  EXPECT_EQ(Shown(), kReady);
}

TEST_F(MeshCheckTest, OrientingTurnsEveryShellOutwardAsOneStep) {
  const struct {
    const char* name;
    MeshModel (*mesh)();
  } cases[] = {
      {"one face turned", [] { return FlippedElements(QuadrilateralCube(), {2}); }},
      {"inside out", [] { return FlippedElements(QuadrilateralCube(), {0, 1, 2, 3, 4, 5}); }},
      {"facets turned here and there", [] { return FlippedElements(TriangleCube(), {0, 3, 4, 11}); }},
  };
  Start();
  for (const auto& c : cases) {
    CKetmoView* view = Show(c.mesh());
    const std::vector<MeshElement> before = ElementArray(*view);
    Frame()->RunCommand(ID_EDIT_ORIENT);
    MeshCheckResult result;
    ASSERT_EQ(CheckMesh(view->m_model, result), 0);
    EXPECT_EQ(result.inconsistentEdges, 0) << c.name;
    EXPECT_TRUE(result.closed) << c.name;
    EXPECT_GT(result.volume, 0) << c.name;
    const std::vector<MeshElement> oriented = ElementArray(*view);
    EXPECT_FALSE(SameBits(oriented, before)) << c.name;

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(SameBits(ElementArray(*view), before)) << c.name;
    EXPECT_FALSE(view->UndoEdit()) << c.name << ": one step";
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(SameBits(ElementArray(*view), oriented)) << c.name;
    EXPECT_TRUE(desktop.messages.empty());
  }
}

TEST_F(MeshCheckTest, TheCleanUpRemovesExactlyTheDegenerateAndDuplicateElementsAsOneStep) {
  const std::vector<MeshNode> nodes = [] {
    std::vector<MeshNode> n = check_meshes_detail::CubeCorners();
    n.insert(n.end(), {{5, 0, 0}, {5, 0, 0}, {6, 1, 0}});  // 8 and 9 at one place
    return n;
  }();
  const auto& f = check_meshes_detail::kCubeFaces;
  const std::vector<int32_t> collapsed = {8, 9, 10};
  const struct {
    const char* name;
    std::vector<std::vector<int32_t>> elements;
    std::vector<size_t> removed;
    const char* message;
  } cases[] = {
      {"a duplicate and a degenerate element among the faces",
       {f[0], f[1], f[2], f[0], f[3], collapsed, f[4], f[5]},
       {3, 5},
       "縮退要素 1 個と重複要素 1 個を削除しました"},
      // The second is a duplicate too, but counted once, as degenerate.
      {"a degenerate element twice", {f[0], collapsed, f[1], f[2], f[3], f[4], f[5], collapsed}, {1, 7},
       "縮退要素 2 個と重複要素 0 個を削除しました"},
  };
  Start();
  for (const auto& c : cases) {
    CKetmoView* view = Show(MakeMesh(nodes, c.elements));
    Frame()->RunCommand(ID_VIEW_MESH_CHECK);
    const std::vector<MeshElement> before = ElementArray(*view);
    std::vector<MeshElement> kept;
    for (size_t e = 0; e < before.size(); ++e) {
      if (std::find(c.removed.begin(), c.removed.end(), e) == c.removed.end()) kept.push_back(before[e]);
    }

    desktop.messages.clear();
    Frame()->RunCommand(ID_EDIT_REMOVE_DEGENERATE);
    EXPECT_TRUE(SameBits(ElementArray(*view), kept)) << c.name;
    ASSERT_EQ(desktop.MessageTexts(), std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(desktop.messages[0].icon, ketmo::MessageIcon::Information);
    EXPECT_EQ(desktop.messages[0].buttons, ketmo::MessageButtons::Ok);
    EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000006") << c.name;
    EXPECT_EQ(Shown(), kSound) << c.name;

    // Nothing left to remove: said so, and no step is made of it.
    Frame()->RunCommand(ID_EDIT_REMOVE_DEGENERATE);
    EXPECT_EQ(desktop.MessageTexts().back(), "削除する要素はありませんでした");
    EXPECT_TRUE(SameBits(ElementArray(*view), kept)) << c.name;

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(SameBits(ElementArray(*view), before)) << c.name;
    EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000008") << c.name;
    EXPECT_NE(Shown(), kSound) << c.name;
    EXPECT_FALSE(view->UndoEdit()) << c.name << ": one step";
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(SameBits(ElementArray(*view), kept)) << c.name;
    Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  }
}

// A cube of triangles with its face x = 1 left out: one hole of four edges,
// closed by two triangles as one step, facing out as the cube does.
TEST_F(MeshCheckTest, FillingTheHolesClosesTheMeshAsOneStepAndSaysWhatItDid) {
  Start();
  CKetmoView* view = Show(WithoutElement(WithoutElement(TriangleCube(), 5), 4));
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  EXPECT_NE(Shown(), kSound);
  const std::vector<MeshElement> before = ElementArray(*view);

  desktop.messages.clear();
  Frame()->RunCommand(ID_EDIT_FILL_HOLES);
  ASSERT_EQ(desktop.MessageTexts(), std::vector<std::string>{"穴 1 個を三角形 2 個で埋めました"});
  EXPECT_EQ(desktop.messages[0].icon, ketmo::MessageIcon::Information);
  const std::vector<MeshElement> filled = ElementArray(*view);
  ASSERT_EQ(filled.size(), 12u);
  EXPECT_TRUE(SameBits(std::vector<MeshElement>(filled.begin(), filled.begin() + 10), before));
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000012");
  EXPECT_EQ(Shown(), kSound);
  MeshCheckResult check;
  ASSERT_EQ(CheckMesh(view->m_model, check), 0);
  EXPECT_NEAR(check.volume, 1.0, 1e-12);

  // Nothing left to fill: said so, and no step is made of it.
  Frame()->RunCommand(ID_EDIT_FILL_HOLES);
  EXPECT_EQ(desktop.MessageTexts().back(), "埋める穴はありませんでした");

  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(SameBits(ElementArray(*view), before));
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000010");
  EXPECT_NE(Shown(), kSound);
  EXPECT_FALSE(view->UndoEdit()) << "one step";
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(SameBits(ElementArray(*view), filled));
  EXPECT_EQ(Shown(), kSound);
}

TEST_F(MeshCheckTest, TheCrossingCountFollowsTheOtherCountsOnceTheSearchHasFinished) {
  StartWith(TwoCubesPushedTogether());
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  EXPECT_EQ(ShownNow(), "開いた辺 0  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 検査中");
  // The window's own event loop brings the result in.
  QTRY_COMPARE(ShownNow(), std::string("開いた辺 0  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 6"));

  // A sound mesh is said to be so only once the search has found nothing.
  Show(QuadrilateralCube());
  EXPECT_EQ(ShownNow(), "開いた辺 0  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 検査中");
  QTRY_COMPARE(ShownNow(), std::string(kSound));
}

// Each edit comes before the search started for the mesh it changes has
// been heard of: the search is stopped, its news dropped, and the summary
// is the edited mesh's.
TEST_F(MeshCheckTest, AnEditWhileTheSearchRunsEndsWithTheEditedMeshCounts) {
  const char* const kOneFaceGone = "開いた辺 4  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 5";
  const char* const kWhole = "開いた辺 0  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 6";
  CKetmoView* view = StartWith(TwoCubesPushedTogether());
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  view->m_editMode = EditDelete;
  const uint32_t firstCubesFaceXIsOne = 2;
  view->ConfirmPicked(1, &firstCubesFaceXIsOne);
  QTRY_COMPARE(ShownNow(), std::string(kOneFaceGone));
  // Undone and redone without a pause: each step's search gives way to the next.
  Key(Qt::Key_Z, Qt::ControlModifier);
  Key(Qt::Key_Y, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  QTRY_COMPARE(ShownNow(), std::string(kWhole));

  // On a mesh whose search takes a while: stopped by the edit, started anew for the edited mesh.
  view = Show(LargeSphere());
  ASSERT_TRUE(view->ShowsMeshCheck());
  view->ConfirmPicked(1, &firstCubesFaceXIsOne);
  const std::string searching = ShownNow();
  EXPECT_NE(searching.find("交差 検査中"), std::string::npos) << searching;
  EXPECT_EQ(Shown(), "開いた辺 3  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 0");
}

TEST_F(MeshCheckTest, ClosingAWorkAreaOrSwitchingTheCheckOffWhileTheSearchRunsEndsIt) {
  Start();
  Show(LargeSphere());
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  EXPECT_EQ(ShownNow(), kReady);
  QTest::qWait(50);  // the stopped search's news, were any sent, is heard of here
  EXPECT_EQ(ShownNow(), kReady);

  // Two work areas, each with its own search running: one is closed, the other goes on.
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  CChildFrame* first = Frame()->ActiveChild();
  Frame()->RunCommand(ID_FILE_NEW);
  CKetmoView* second = Show(TwoCubesPushedTogether());
  Frame()->RunCommand(ID_VIEW_MESH_CHECK);
  Frame()->MdiArea()->setActiveSubWindow(first);
  Frame()->RunCommand(ID_FILE_CLOSE);
  QTRY_COMPARE(Frame()->Children().size(), size_t(1));
  ASSERT_EQ(ActiveView(), second);
  EXPECT_EQ(Shown(), "開いた辺 0  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 6");
}
