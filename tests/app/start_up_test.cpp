// The program as it starts: frames, captions, menus, which commands are
// enabled in each state, work areas and bars; files on the command line.
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/ketmo_doc.h"
#include <QFile>

#include "app_fixture.h"
#include "res/commands.h"
#include "view/read_with_progress.h"

namespace {

// The commands that need a mesh in the active view.
const int kMeshCommands[] = {ID_SAVE_DATA,          ID_VIEW_RESET,         ID_SETTINGS,
                             ID_MODE_FACES,         ID_MODE_FACES_WIRE,    ID_MODE_FACES_TWO_SIDED,
                             ID_MODE_FACES_TWO_SIDED_WIRE, ID_MODE_WIREFRAME};

// Every popup of the menu bar as "title: item|item|-|item" (- a separator).
std::vector<std::string> MenuContents(CMainFrame* frame) {
  // Only the text of each action is taken, so disabled items are listed too. The text keeps the &
  // of the access key and, after a tab, the shortcut, as in "再読み込み(&R)\tF5". Each entry of the
  // menu bar must have a popup, since menu() is used unchecked.
  std::vector<std::string> contents;
  for (QAction* popup : frame->menuBar()->actions()) {
    QStringList items;
    for (QAction* item : popup->menu()->actions()) items << (item->isSeparator() ? QString("-") : item->text());
    contents.push_back((popup->text() + ": " + items.join("|")).toStdString());
  }
  return contents;
}

}  // namespace

TEST_F(AppTest, StartsWithOneMaximisedEmptyWorkArea) {
  CMainFrame* frame = Start();
  const std::vector<CChildFrame*> children = frame->Children();
  ASSERT_EQ(children.size(), 1u);
  // QTRY_COMPARE handles events while it retries, so a caption set by a later event still passes.
  // The plain EXPECT lines below it look once.
  QTRY_COMPARE(children[0]->windowTitle(), QString("newfile"));
  // The main caption is "Ketmo"; the maximised work area's caption is shown beside it.
  QTRY_COMPARE(frame->windowTitle().toStdString(), std::string("Ketmo - [newfile]"));
  EXPECT_TRUE(children[0]->isMaximized());
  EXPECT_EQ(ActiveView()->m_model.elementCount, 0);
  // The number of the menu in use: 129 while there is a work area, 128 once the last one is
  // closed.
  EXPECT_EQ(frame->MenuShown(), 129);
  EXPECT_EQ(MenuContents(frame), (std::vector<std::string>{
                                     "ﾌｧｲﾙ(&F): 作業ｴﾘｱ作成(&N)|開く(&O)|再読み込み(&R)\tF5|閉じる(&C)|ﾃﾞｰﾀの保存(&S)|画像の保存(&I)|-|終了(&X)",
                                     "編集(&E): ｺﾋﾟｰ(&C)|向きをそろえる(&O)|縮退・重複要素の削除(&D)|穴を埋める(&H)",
                                     "設定(&S): 設定(&S)",
                                     "表示(&V): ﾂｰﾙ ﾊﾞｰ(&T)|ｽﾃｰﾀｽ ﾊﾞｰ(&S)|-|ﾒｯｼｭの検査(&K)|自動再読み込み(&A)",
                                     "ｳｨﾝﾄﾞｳ(&W): 新しいｳｨﾝﾄﾞｳを開く(&N)|重ねて表示(&C)|並べて表示(&T)|ｱｲｺﾝの整列(&A)",
                                     "ﾍﾙﾌﾟ(&H): ﾊﾞｰｼﾞｮﾝ情報(&A)...",
                                 }));
  EXPECT_EQ(g_pStatusBar->MessageText().toStdString(), "ﾚﾃﾞｨ");
  EXPECT_EQ(Pane(ID_INDICATOR_NODES).toStdString(), "節点：00000000");
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000000");
}

TEST_F(AppTest, EnablesExactlyWhatEachStateAllows) {
  CMainFrame* frame = Start();
  const std::string square = WriteSquare("square.wrl", true);

  // What Enabled() must answer for one command in each of three states. The same table is walked
  // once per state, and EXPECT lets the walk go on after a mismatch, so a failing run names every
  // wrong id.
  struct Row {
    int id;
    bool noWorkArea, emptyWorkArea, withMesh;
  };
  // Read a row as none, empty, mesh. ID_FILE_OPEN is {false, true, true}: it needs a work area but
  // no mesh. ID_SAVE_DATA is {false, false, true}: an empty work area is not enough.
  const Row table[] = {
      {ID_FILE_NEW, true, true, true},         {ID_FILE_OPEN, false, true, true},
      {ID_FILE_CLOSE, false, true, true},      {ID_APP_EXIT, true, true, true},
      {ID_VIEW_TOOLBAR, true, true, true},     {ID_VIEW_STATUS_BAR, true, true, true},
      {ID_WINDOW_NEW, false, true, true},      {ID_WINDOW_CASCADE, false, true, true},
      {ID_WINDOW_TILE_HORZ, false, true, true}, {ID_WINDOW_ARRANGE, false, true, true},
      {ID_APP_ABOUT, true, true, true},        {ID_SAVE_DATA, false, false, true},
      {ID_VIEW_RESET, false, false, true},     {ID_SETTINGS, false, false, true},
      {ID_MODE_FACES, false, false, true},     {ID_MODE_FACES_WIRE, false, false, true},
      {ID_MODE_FACES_TWO_SIDED, false, false, true}, {ID_MODE_FACES_TWO_SIDED_WIRE, false, false, true},
      {ID_MODE_WIREFRAME, false, false, true},
      {ID_FILE_SAVE, false, false, true},      {ID_EDIT_COPY, false, false, true},
      {ID_ELEMENT_FLIP, false, false, true},   {ID_ELEMENT_DELETE, false, false, true},
      {ID_VIEW_MESH_CHECK, false, false, true}, {ID_EDIT_ORIENT, false, false, true},
      {ID_EDIT_REMOVE_DEGENERATE, false, false, true}, {ID_EDIT_FILL_HOLES, false, false, true},
      // Reload needs a file; every view follows its file unless told not to.
      {ID_FILE_RELOAD, false, false, true},    {ID_VIEW_AUTO_RELOAD, false, true, true},
  };

  // An empty work area.
  for (const Row& row : table) EXPECT_EQ(Enabled(row.id), row.emptyWorkArea) << row.id;

  // A mesh loaded: exactly one display mode is checked.
  Open(square);
  for (const Row& row : table) EXPECT_EQ(Enabled(row.id), row.withMesh) << row.id;
  int checkedModes = 0;
  // Three of the eight ids (save data, view reset, settings) are not display modes and must stay
  // unchecked as well. A sum of 1 together with the check on ID_MODE_FACES_WIRE therefore proves
  // that the other seven are off.
  for (int id : kMeshCommands) checkedModes += Checked(id) ? 1 : 0;
  EXPECT_EQ(checkedModes, 1);
  EXPECT_TRUE(Checked(ID_MODE_FACES_WIRE));

  // No work area: menu 128, and of the toolbar only New is enabled.
  frame->RunCommand(ID_FILE_CLOSE);
  // The work area may go only when later events are handled, so the menu and the commands are
  // looked at after the list is empty.
  QTRY_VERIFY(frame->Children().empty());
  EXPECT_EQ(frame->MenuShown(), 128);
  EXPECT_EQ(MenuContents(frame), (std::vector<std::string>{
                                     "ﾌｧｲﾙ(&F): 作業ｴﾘｱ作成(&N)|-|終了(&X)",
                                     "表示(&V): ﾂｰﾙ ﾊﾞｰ(&T)|ｽﾃｰﾀｽ ﾊﾞｰ(&S)",
                                     "ﾍﾙﾌﾟ(&H): ﾊﾞｰｼﾞｮﾝ情報(&A)...",
                                 }));
  // Switching back and forth reuses the same menus.
  frame->RunCommand(ID_FILE_NEW);
  frame->RunCommand(ID_FILE_CLOSE);
  QTRY_VERIFY(frame->Children().empty());
  // The three popups of menu 128 and the six of menu 129 are all direct children of the frame. A
  // frame that built new ones at a switch would hold more than nine by now.
  EXPECT_EQ(frame->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 3 + 6);
  for (const Row& row : table) EXPECT_EQ(Enabled(row.id), row.noWorkArea) << row.id;
  // A 0 in kToolbarButtons is a separator and has no command to ask about.
  for (int id : ketmo::kToolbarButtons) {
    if (id != 0) {
      EXPECT_EQ(Enabled(id), id == ID_FILE_NEW) << id;
    }
  }
}

TEST_F(AppTest, ToolbarHoldsItsButtonsInOrderWithPromptsAndTooltips) {
  CMainFrame* frame = Start();
  const QList<QAction*> actions = frame->ToolBar()->actions();
  // Numbers instead of names: a command whose id changes fails here, where its name would go on
  // matching. A 0 stands for a separator.
  const int buttons[] = {57600, 57601, 0,     32781, 57603, 57634, 0,     32780, 0,     32771,
                         0,     32772, 32777, 32774, 32778, 32776, 0,     32783, 32784};
  // The loop indexes both lists with the same i, so a difference in length has to end the test
  // here.
  ASSERT_EQ(actions.size(), qsizetype(std::size(buttons)));
  for (size_t i = 0; i < std::size(buttons); ++i) {
    const int id = buttons[i];
    EXPECT_EQ(actions[qsizetype(i)]->isSeparator(), id == 0) << i;
    if (id == 0) continue;
    // The same QAction object, not merely an equal one: enabling, checking or renaming the frame's
    // action then changes the button with it.
    EXPECT_EQ(actions[qsizetype(i)], frame->Action(id));
    EXPECT_FALSE(actions[qsizetype(i)]->icon().isNull()) << id;
  }
  // The status tip is the prompt for the status bar and the tooltip is the short text at the
  // pointer. The two differ for this command, so one set in place of the other is noticed.
  EXPECT_EQ(frame->Action(ID_FILE_SAVE)->statusTip().toStdString(), "画像の保存");
  EXPECT_EQ(frame->Action(ID_FILE_SAVE)->toolTip().toStdString(), "画像保存");
  EXPECT_EQ(frame->Action(ID_MODE_FACES_TWO_SIDED_WIRE)->statusTip().toStdString(),
            "ﾎﾟﾘｺﾞﾝ(両面照明) + ﾜｲﾔｰﾌﾚｰﾑで表示する");
  EXPECT_EQ(frame->Action(ID_FILE_OPEN)->text().toStdString(), "開く(&O)");
}

TEST_F(AppTest, ToolbarArtStaysCrispOnScreensScaledByAWholeRatio) {
  CMainFrame* frame = Start();
  const QSize size(ketmo::kToolbarImageWidth, ketmo::kToolbarImageHeight);
  for (QAction* action : frame->ToolBar()->actions()) {
    if (action->isSeparator()) continue;
    // The picture at ratio 1 is the reference. Both pictures are brought to ARGB32, so that
    // pixel() compares colours and not storage formats.
    const QImage art = action->icon().pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(art.size(), size);
    for (int ratio : {2, 3}) {
      // Every pixel of the art a square of ratio x ratio, nothing smoothed between them.
      const QImage shown = action->icon().pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
      // The size must be exact before the pixels are compared: with a larger picture, x / ratio
      // would run past the edge of the art.
      ASSERT_EQ(shown.size(), size * ratio) << action->toolTip().toStdString();
      int differing = 0;
      for (int y = 0; y < shown.height(); ++y) {
        // Integer division maps each block back to its source pixel. At ratio 3 the columns 6, 7
        // and 8 all compare with column 2 of the art, so a blended edge counts as differing.
        for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != art.pixel(x / ratio, y / ratio);
      }
      EXPECT_EQ(differing, 0) << action->toolTip().toStdString() << " at " << ratio;
    }
  }
}

TEST_F(AppTest, PromptReplacesTheIdleTextWhileThePointerRestsOnAButton) {
  CMainFrame* frame = Start();
  // The widget the tool bar made for the action. It is null when the action is not on the bar,
  // hence the assertion before its rectangle is used.
  QWidget* button = frame->ToolBar()->widgetForAction(frame->Action(ID_FILE_OPEN));
  ASSERT_NE(button, nullptr);
  PointerTo(button, button->rect().center());
  QTRY_COMPARE(g_pStatusBar->MessageText().toStdString(), std::string("ﾌｧｲﾙを開く"));
  // Moving to the middle of the work area takes the pointer off the button, which must bring the
  // idle text back.
  PointerTo(frame->MdiArea(), frame->MdiArea()->rect().center());
  QTRY_COMPARE(g_pStatusBar->MessageText().toStdString(), std::string("ﾚﾃﾞｨ"));
}

TEST_F(AppTest, BarTogglesHideAndShowWithTheirCheckMarks) {
  CMainFrame* frame = Start();
  for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
    // The cast gives both branches of the conditional the common type QWidget*.
    QWidget* bar = id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(frame->ToolBar()) : frame->StatusBar();
    EXPECT_TRUE(Checked(id));
    frame->RunCommand(id);
    // isHidden() tells whether the bar itself was hidden. isVisible() would also depend on whether
    // its parent window is shown.
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(Checked(id));
    frame->RunCommand(id);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(Checked(id));
  }
}

TEST_F(AppTest, NewAndNewWindowOpenMaximisedWorkAreasThatStartEmpty) {
  CMainFrame* frame = Start();
  Open(WriteSquare("square.stl", false));
  CChildFrame* first = frame->ActiveChild();

  // The new window shares the document but starts without a mesh, because the mesh belongs to the
  // view (m_model). ID_SAVE_DATA is thus disabled while the second window is active, although the
  // first still holds its square.
  frame->RunCommand(ID_WINDOW_NEW);
  CChildFrame* second = frame->ActiveChild();
  ASSERT_NE(second, first);
  EXPECT_EQ(second->Document(), first->Document());
  EXPECT_EQ(second->View()->m_model.elementCount, 0);
  EXPECT_TRUE(second->isMaximized());
  EXPECT_FALSE(Enabled(ID_SAVE_DATA));

  // New makes a document of its own, unlike the new window above. This third work area must
  // therefore survive when the first document is closed.
  frame->RunCommand(ID_FILE_NEW);
  CChildFrame* third = frame->ActiveChild();
  EXPECT_NE(third->Document(), first->Document());
  EXPECT_EQ(third->View()->m_displayMode, FacesOneSidedWire);
  EXPECT_EQ(frame->Children().size(), 3u);

  // Close closes the document with all its windows, without a question.
  frame->MdiArea()->setActiveSubWindow(first);
  frame->RunCommand(ID_FILE_CLOSE);
  QTRY_COMPARE(frame->Children().size(), size_t(1));
  EXPECT_EQ(frame->Children()[0], third);
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AppTest, ClosingOneOfTwoViewsLeavesTheOtherDrawing) {
  CMainFrame* frame = Start();
  Open(WriteSquare("square.stl", false));
  CChildFrame* first = frame->ActiveChild();
  frame->RunCommand(ID_WINDOW_NEW);
  // The new window is the active one, so this closes the second view and leaves the one with the
  // mesh.
  frame->ActiveChild()->close();
  QTRY_COMPARE(frame->Children().size(), size_t(1));
  frame->MdiArea()->setActiveSubWindow(first);
  first->View()->update();
  // grabFramebuffer() draws the view again and reads the result back, so the mesh has to be
  // drawable after the other view has gone.
  const QImage picture = first->View()->grabFramebuffer();
  const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  // The middle lies on the blue square. The white background has a red of 255 and would fail the
  // first bound.
  EXPECT_LT(middle.red(), 60);
  EXPECT_GT(middle.blue(), 150);
}

TEST_F(AppTest, ExitClosesEverythingWithoutAsking) {
  CMainFrame* frame = Start();
  Open(WriteSquare("square.stl", false));
  // Two documents are open at exit, one with a mesh and one empty, so neither may raise a
  // question.
  frame->RunCommand(ID_FILE_NEW);
  frame->RunCommand(ID_APP_EXIT);
  EXPECT_FALSE(frame->isVisible());
  QTRY_VERIFY(frame->Children().empty());
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AppTest, FilesOnTheCommandLineOpenInWorkAreasOfTheirOwnAndTheLastOneThatLoadedIsInFront) {
  const std::string stl = WriteSquare("square.stl", false);
  const std::string wrl = WriteSquare("quad.wrl", true);
  const std::string missing = folder.File("missing.stl");
  const std::string broken = folder.Write("broken.stl", "solid x\nfacet normal 0 0 1\n");
  // The application is made here and not by Start(), so that its state right after InitInstance
  // can be looked at before the test handles any events.
  app = std::make_unique<CKetmoApp>();
  ASSERT_TRUE(app->InitInstance(std::vector<std::string>{stl, missing, wrl, broken}));
  CMainFrame* frame = app->MainFrame();
  // Kept in command-line order: 0 is stl, 1 missing, 2 wrl, 3 broken. The work areas 1 and 3 go
  // away during the waits below, so from then on only 0 and 2 may be followed.
  const std::vector<CChildFrame*> children = frame->Children();
  ASSERT_EQ(children.size(), 4u);
  // The window is shown before the files are read.
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(children[0]->View()->m_model.elementCount, 0);
  QTRY_COMPARE(desktop.messages.size(), size_t(2));
  EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>(2, "ﾌｧｲﾙを読み込むことが出来ませんでした"));
  // The work areas of the files that failed are gone; the last mesh that loaded is in front.
  QTRY_COMPARE(frame->Children(), (std::vector<CChildFrame*>{children[0], children[2]}));
  // The element counts tell the files apart: the STL square is two triangles, the VRML one a
  // single quad.
  EXPECT_EQ(children[0]->View()->m_model.elementCount, 2);
  EXPECT_EQ(children[2]->View()->m_model.elementCount, 1);
  EXPECT_EQ(frame->ActiveChild(), children[2]);
  // StackingOrder lists the windows from the bottom to the top, so back() is the one in front.
  EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), children[2]);
  QTRY_COMPARE(children[0]->windowTitle(), QString("square.stl"));
  // The files read go to the recent-file list, the last one first.
  EXPECT_EQ(app->Profile().recentFiles.value(0).toStdString(), wrl);
}

TEST_F(AppTest, CommandLineNamesThatAreNotUtf8OpenTheFileTheyName) {
  // A file under the UTF-8 spelling of each name holds another mesh: it must not be the one read.
  MeshModel decoy = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  std::vector<std::string> names;
  for (const std::string& name : {std::string("sjis_\x83V.stl"), std::string("latin1_\xe9.stl")}) {
    names.push_back(WriteSquare(name, false));
    // Decoding to a QString and encoding again replaces bytes that are not valid UTF-8, which
    // gives the name a lossy path would look for. If it came out equal to name, the decoy would
    // overwrite the square, hence the assertion.
    const std::string decoded = QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(name))).toStdString();
    ASSERT_NE(decoded, name);
    ASSERT_EQ(WriteStlAscii(folder.File(decoded).c_str(), decoy), 0);
  }
  FreeMesh(decoy);
  app = std::make_unique<CKetmoApp>();
  // The names go in as std::string, so their bytes arrive unchanged. A QString would already have
  // lost them.
  ASSERT_TRUE(app->InitInstance(names));
  CMainFrame* frame = app->MainFrame();
  QTRY_COMPARE(frame->Children().size(), size_t(2));
  for (CChildFrame* child : frame->Children()) QTRY_COMPARE(child->View()->m_model.elementCount, 2);
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AppTest, TheFirstFileIsReadWhileTheWindowIsMadeAndShowsOnceItIsThere) {
  const std::string stl = WriteSquare("square.stl", false);
  // The read waits at its start until the test lets it go on.
  std::atomic<bool> readStarted{false};
  std::atomic<bool> goOn{false};
  // The hook runs on the reading thread, hence the atomics. Its wait is bounded at 20000 turns of
  // about 1 ms, so a test that fails early cannot hold the reader for ever.
  ketmo::SetBeforeReadForTesting([&](ReadObserver&) {
    readStarted = true;
    for (int waited = 0; waited < 20000 && !goOn; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  app = std::make_unique<CKetmoApp>();
  ASSERT_TRUE(app->InitInstance({QString::fromStdString(stl)}));
  // Started by now, with no event handled since.
  for (int waited = 0; waited < 10000 && !readStarted; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(readStarted);
  CMainFrame* frame = app->MainFrame();
  EXPECT_TRUE(frame->isVisible());
  CKetmoView* view = frame->ActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_model.elementCount, 0);
  goOn = true;
  QTRY_COMPARE(view->m_model.elementCount, 2);
  // The hook refers to local variables of this test, so it is taken out once the read is over.
  ketmo::SetBeforeReadForTesting(nullptr);
  // The worker filled the arrays its buffers draw from, too.
  EXPECT_TRUE(view->DrawsFromArraysFilledAhead());
  EXPECT_EQ(view->m_title, "square.stl");
  EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(AppTest, AFirstFileThatCannotBeReadIsReportedOnceTheWindowIsThereAndLeavesNoWorkArea) {
  app = std::make_unique<CKetmoApp>();
  ASSERT_TRUE(app->InitInstance({QString::fromStdString(folder.File("missing.stl"))}));
  // The failure must not be reported from within InitInstance. The box comes only when the wait
  // below handles events.
  EXPECT_TRUE(desktop.messages.empty());
  QTRY_COMPARE(desktop.MessageTexts(), std::vector<std::string>{"ﾌｧｲﾙを読み込むことが出来ませんでした"});
  CMainFrame* frame = app->MainFrame();
  EXPECT_TRUE(frame->isVisible());
  QTRY_VERIFY(frame->Children().empty());
  EXPECT_EQ(frame->MenuShown(), IDR_MAINFRAME);
}

TEST_F(AppTest, CascadeOverlapsWorkAreasLargeEnoughToWorkIn) {
  CMainFrame* frame = Start();
  frame->RunCommand(ID_FILE_NEW);
  // With the work area from Start() this makes three, enough to compare two steps.
  frame->RunCommand(ID_FILE_NEW);
  CChildFrame* active = frame->ActiveChild();
  frame->RunCommand(ID_WINDOW_CASCADE);
  const QSize area = frame->MdiArea()->viewport()->size();
  std::vector<QRect> places;
  for (CChildFrame* child : frame->Children()) {
    EXPECT_FALSE(child->isMaximized());
    EXPECT_GE(child->width(), area.width() / 2);
    EXPECT_GE(child->height(), area.height() / 2);
    // Child geometry is given in viewport coordinates, so the area starts at (0, 0). No edge of a
    // window may lie outside it.
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(child->geometry()));
    places.push_back(child->geometry());
  }
  ASSERT_EQ(places.size(), 3u);
  // Each one down and to the right of the one before, by the same step; the active one in front.
  const QPoint step = places[1].topLeft() - places[0].topLeft();
  EXPECT_GT(step.x(), 0);
  EXPECT_EQ(step.x(), step.y());
  EXPECT_EQ(places[2].topLeft() - places[1].topLeft(), step);
  EXPECT_EQ(frame->ActiveChild(), active);
  EXPECT_EQ(frame->MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), active);
}
