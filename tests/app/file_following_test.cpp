// Following a file as other programs write it: shell scripts rewrite, rename,
// delete and move real files while the program's event loop runs, and the
// view must show each settled version whole, keep its camera and never drop
// an edit.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <chrono>
#include <functional>
#include <thread>

#include "app_fixture.h"
#include "mesh/mesh_formats.h"
#include "res/commands.h"
#include "view/read_with_progress.h"

namespace {

constexpr int kStrip = 300;  // triangles per step of a version
constexpr char kFileChanged[] = "ﾌｧｲﾙが変更されました。F5 で再読み込みします";
constexpr char kReloadFailed[] = "変更されたﾌｧｲﾙを読み込むことが出来ませんでした。前の形状を表示しています";
constexpr char kFileGone[] = "ﾌｧｲﾙが見つかりません。前の形状を表示しています";
constexpr char kDropEdits[] = "編集内容を破棄して再読み込みしますか？";
constexpr char kWriterOpen[] = "書き込み中のﾌｧｲﾙを表示しています。閉じられると再読み込みします";

// Version k of the file: a strip of k x kStrip triangles at height k, so that
// any prefix of one version read as a whole is none of them.
MeshModel Version(int k, double shift = 0) {
  const int triangles = k * kStrip;
  MeshModel model;
  AllocateMesh(model, triangles * 3, triangles);
  for (int i = 0; i < triangles; ++i) {
    const double x = i * 0.01 + shift;
    model.nodes[3 * i] = {x, 0, double(k)};
    model.nodes[3 * i + 1] = {x + 0.01, 0, double(k)};
    model.nodes[3 * i + 2] = {x, 1, double(k)};
    model.elements[i].cornerCount = 3;
    for (int c = 0; c < 3; ++c) model.elements[i].indices[c] = 3 * i + c;
  }
  model.nodeCount = triangles * 3;
  model.elementCount = triangles;
  return model;
}

// Triangles [from, to) of a strip as OBJ lines, each triangle's vertices
// before its face: any run of whole triangles from the first reads alone.
std::string ObjTriangles(int from, int to) {
  std::string text;
  for (int i = from; i < to; ++i) {
    const std::string x = std::to_string(i), next = std::to_string(i + 1);
    text += "v " + x + " 0 0\nv " + next + " 0 0\nv " + x + " 1 0\n";
    text += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " + std::to_string(3 * i + 3) + "\n";
  }
  return text;
}

// The version a view shows, or 0 when it shows none of them whole.
int ShownVersion(const MeshModel& model) {
  if (model.elementCount <= 0 || model.elementCount % kStrip != 0) return 0;
  const int k = model.elementCount / kStrip;
  const MeshNode& first = model.nodes[model.elements[0].indices[0]];
  const MeshNode& last = model.nodes[model.elements[model.elementCount - 1].indices[2]];
  if (first.z != k || last.z != k || last.x != (model.elementCount - 1) * 0.01) return 0;
  return k;
}

class FileFollowingTest : public AppTest {
 protected:
  // Writes version k (moved along x by `shift`) as ASCII STL under `name`.
  std::string WriteVersion(const std::string& name, int k, double shift = 0) {
    MeshModel model = Version(k, shift);
    const std::string path = folder.File(name);
    EXPECT_EQ(WriteStlAscii(path.c_str(), model), 0);
    FreeMesh(model);
    return path;
  }

  // Runs a shell script in the test's folder to its end while the event loop
  // goes on, calling `watch` after each turn of the loop.
  void RunScript(const std::string& script, const std::function<void()>& watch = {}) {
    QProcess shell;
    shell.setWorkingDirectory(QString::fromStdString(folder.Path()));
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(script)});
    ASSERT_TRUE(shell.waitForStarted());
    while (shell.state() != QProcess::NotRunning) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (watch) watch();
    }
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  }

  // Turns the event loop until `done` holds or the time is up; whether it held.
  static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000,
                        const std::function<void()>& watch = {}) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > milliseconds) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (watch) watch();
    }
    return true;
  }

  // Lets more than the settle time pass with the loop turning.
  static void Settle(int milliseconds = 700) { WaitUntil([] { return false; }, milliseconds); }

  std::string Note(CKetmoView* view) const { return view->FileNote(); }
};

TEST_F(FileFollowingTest, TwentyRewritesInARowShowWholeVersionsAndEndOnTheLast) {
  Start();
  for (int k = 1; k <= 20; ++k) WriteVersion("v" + std::to_string(k) + ".stl", k);
  const std::string path = WriteVersion("part.stl", 1);
  Open(path);
  CKetmoView* view = ActiveView();
  ASSERT_EQ(ShownVersion(view->m_model), 1);

  // Some rewrites follow each other closely, some rest longer than the settle time.
  std::vector<int> seen;
  auto watch = [&] {
    const int shown = ShownVersion(view->m_model);
    ASSERT_NE(shown, 0) << "a mixture of versions is shown";
    if (seen.empty() || seen.back() != shown) seen.push_back(shown);
  };
  RunScript("for k in $(seq 2 20); do cat v$k.stl > part.stl; case $k in 5|12|16) sleep 0.5;; *) sleep 0.03;; esac; done",
            watch);
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(view->m_model) == 20 && !view->Reloading(); }, 10000, watch));
  // Versions appear in the order written, each whole; the rests let some show.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
  EXPECT_GE(seen.size(), 3u);
  EXPECT_EQ(view->m_title, "part.stl");
  EXPECT_EQ(Note(view), "");
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00006000");
}

TEST_F(FileFollowingTest, AWriteInSlowPiecesIsReadOnlyWhenTheWriterHasClosedIt) {
  Start();
  WriteVersion("v9.stl", 9);
  const std::string path = WriteVersion("part.stl", 1);
  Open(path);
  CKetmoView* view = ActiveView();
  const MeshElement* before = view->m_model.elements;
  // One writer holds the file open and rests longer than the settle time between pieces.
  RunScript("size=$(wc -c < v9.stl); third=$((size / 3));"
            "{ head -c $third v9.stl; sleep 0.5; tail -c +$((third + 1)) v9.stl | head -c $third; sleep 0.5;"
            "  tail -c +$((2 * third + 1)) v9.stl; } > part.stl",
            [&] { ASSERT_EQ(view->m_model.elements, before) << "a half-written file was read"; });
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(view->m_model) == 9; }));
  EXPECT_EQ(Note(view), "");
}

TEST_F(FileFollowingTest, AFileReadWhileItsWriterStillHoldsItSaysSoUntilTheWriterClosesIt) {
  // The writer rests longer than the three seconds it is waited for: after
  // half the file, or after all of it and before it closes.
  constexpr int kWhole = 40;
  const struct {
    const char* name;
    const char* script;
    int shownWhileHeld;
  } writers[] = {
      {"rests halfway", "{ cat first.obj; sleep 4.5; cat rest.obj; } > part.obj", kWhole / 2},
      {"rests before closing", "{ cat first.obj rest.obj; sleep 4.5; } > part.obj", kWhole},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.name);
    Start();
    folder.Write("first.obj", ObjTriangles(0, kWhole / 2));
    folder.Write("rest.obj", ObjTriangles(kWhole / 2, kWhole));
    Open(folder.Write("part.obj", ObjTriangles(0, 1)));
    CKetmoView* view = ActiveView();
    ASSERT_EQ(view->m_model.elementCount, 1);

    bool shownWhileHeld = false;
    RunScript(writer.script, [&] {
      const int32_t shown = view->m_model.elementCount;
      if (shown == 1 || view->Reloading()) return;
      if (shown == writer.shownWhileHeld && Note(view) == kWriterOpen) {
        shownWhileHeld = true;
        EXPECT_EQ(g_pStatusBar->MessageText().toStdString(), kWriterOpen);
      }
      if (shown < kWhole) {
        EXPECT_EQ(Note(view), kWriterOpen) << shown << " elements shown without a word";
      }
    });
    EXPECT_TRUE(shownWhileHeld);
    // Closed: the whole file is shown, and the note has gone.
    EXPECT_TRUE(WaitUntil([&] { return view->m_model.elementCount == kWhole && Note(view).empty(); }));
    Settle(300);
    EXPECT_EQ(view->m_model.elementCount, kWhole);
    EXPECT_EQ(g_pStatusBar->MessageText().toStdString(), "ﾚﾃﾞｨ");
    app.reset();
  }
}

TEST_F(FileFollowingTest, ABrokenVersionKeepsTheMeshAndTheNextGoodOneLoads) {
  Start();
  WriteVersion("v4.stl", 4);
  const std::string path = WriteVersion("part.stl", 2);
  Open(path);
  CKetmoView* view = ActiveView();
  ASSERT_TRUE(view->m_model.elementCount > 0);
  RunScript("printf 'solid broken\\n  facet normal 0 0 1\\n    outer loop\\n      vertex 1 2\\n' > part.stl");
  ASSERT_TRUE(WaitUntil([&] { return Note(view) == kReloadFailed; }));
  EXPECT_EQ(ShownVersion(view->m_model), 2);
  EXPECT_EQ(g_pStatusBar->MessageText().toStdString(), kReloadFailed);
  EXPECT_TRUE(desktop.messages.empty()) << "an automatic reload asks nothing";

  RunScript("cp v4.stl part.stl");
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(view->m_model) == 4; }));
  EXPECT_EQ(Note(view), "");
  EXPECT_EQ(g_pStatusBar->MessageText().toStdString(), "ﾚﾃﾞｨ");
}

TEST_F(FileFollowingTest, RenamedOverDeletedAndMadeAgainMovedAwayAndBackTheFileIsStillFollowed) {
  Start();
  for (int k = 1; k <= 4; ++k) WriteVersion("v" + std::to_string(k) + ".stl", k);
  const std::string path = WriteVersion("part.stl", 1);
  Open(path);
  CKetmoView* view = ActiveView();

  // Saved as editors do: a new file renamed over the old one.
  RunScript("cp v2.stl .part.stl.tmp && mv .part.stl.tmp part.stl");
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(view->m_model) == 2; }));

  RunScript("rm part.stl");
  EXPECT_TRUE(WaitUntil([&] { return Note(view) == kFileGone; }));
  EXPECT_EQ(ShownVersion(view->m_model), 2);
  RunScript("cp v3.stl part.stl");
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(view->m_model) == 3 && Note(view).empty(); }));

  // Away and back as it was: nothing to read again.
  const MeshElement* before = view->m_model.elements;
  RunScript("mv part.stl elsewhere.stl");
  EXPECT_TRUE(WaitUntil([&] { return Note(view) == kFileGone; }));
  RunScript("mv elsewhere.stl part.stl");
  EXPECT_TRUE(WaitUntil([&] { return Note(view).empty(); }));
  Settle();
  EXPECT_EQ(view->m_model.elements, before);

  // Still followed after all that.
  RunScript("cat v4.stl > part.stl");
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(view->m_model) == 4; }));
}

TEST_F(FileFollowingTest, EditsAreNeverDroppedByAChangeAndReloadAsksBeforeDroppingThem) {
  Start();
  WriteVersion("v3.stl", 3);
  // Version 2 with its first triangle twice: the clean-up has something to remove.
  MeshModel doubled = Version(2);
  MeshModel withDuplicate;
  AllocateMesh(withDuplicate, doubled.nodeCount, doubled.elementCount + 1);
  for (int32_t i = 0; i < doubled.nodeCount; ++i) withDuplicate.nodes[i] = doubled.nodes[i];
  for (int32_t e = 0; e < doubled.elementCount; ++e) withDuplicate.elements[e] = doubled.elements[e];
  withDuplicate.elements[doubled.elementCount] = doubled.elements[0];
  withDuplicate.nodeCount = doubled.nodeCount;
  withDuplicate.elementCount = doubled.elementCount + 1;
  const std::string path = folder.File("part.stl");
  ASSERT_EQ(WriteStlAscii(path.c_str(), withDuplicate), 0);
  FreeMesh(doubled);
  FreeMesh(withDuplicate);

  Open(path);
  CKetmoView* view = ActiveView();
  EXPECT_TRUE(Enabled(ID_FILE_RELOAD));
  EXPECT_TRUE(Checked(ID_VIEW_AUTO_RELOAD));
  Frame()->RunCommand(ID_EDIT_REMOVE_DEGENERATE);
  ASSERT_EQ(view->m_model.elementCount, 2 * kStrip);
  ASSERT_TRUE(view->EditedSinceFile());

  RunScript("cat v3.stl > part.stl");
  ASSERT_TRUE(WaitUntil([&] { return Note(view) == kFileChanged; }));
  Settle();
  EXPECT_EQ(view->m_model.elementCount, 2 * kStrip) << "the edit stays";
  EXPECT_EQ(g_pStatusBar->MessageText().toStdString(), kFileChanged);

  // F5 asks; its default answer (no) keeps the edit.
  desktop.messages.clear();
  // Shortcuts need the window to be the active one (the display is shared).
  QApplication::setActiveWindow(Frame());
  QTest::keyClick(Frame()->windowHandle(), Qt::Key_F5);
  EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{kDropEdits});
  EXPECT_EQ(desktop.messages.back().buttons, ketmo::MessageButtons::YesNoDefaultNo);
  Settle();
  EXPECT_EQ(view->m_model.elementCount, 2 * kStrip);

  // Yes drops it and reads the file as it is now.
  desktop.questionAnswers.push_back(ketmo::MessageAnswer::Yes);
  Frame()->RunCommand(ID_FILE_RELOAD);
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(view->m_model) == 3; }));
  EXPECT_FALSE(view->EditedSinceFile());
  EXPECT_EQ(Note(view), "");

  // With the automatic reload off, a change is not read.
  Frame()->RunCommand(ID_VIEW_AUTO_RELOAD);
  EXPECT_FALSE(Checked(ID_VIEW_AUTO_RELOAD));
  const MeshElement* before = view->m_model.elements;
  RunScript("cp v3.stl v3-again.stl && mv v3-again.stl part.stl");
  Settle();
  EXPECT_FALSE(view->Reloading());
  EXPECT_EQ(view->m_model.elements, before);
  // Turned on again, the change made meanwhile is read.
  Frame()->RunCommand(ID_VIEW_AUTO_RELOAD);
  EXPECT_TRUE(WaitUntil([&] { return view->m_model.elements != before && !view->Reloading(); }));
  EXPECT_EQ(ShownVersion(view->m_model), 3);
}

TEST_F(FileFollowingTest, ReloadKeepsTheCameraAndTheSameMeshLooksTheSame) {
  Start();
  WriteVersion("same.stl", 3);
  WriteVersion("moved-a-little.stl", 3, 0.5);
  WriteVersion("moved-far.stl", 3, 500);
  const std::string path = WriteVersion("part.stl", 3);
  Open(path);
  CKetmoView* view = ActiveView();
  Frame()->RunCommand(ID_MODE_FACES_TWO_SIDED_WIRE);
  // Turned, zoomed and moved by hand.
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
  view->OnMouseMove(CKetmoView::KeyState(Qt::LeftButton, {}), 160, 130);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(160, 130));
  view->m_zoom = 160;
  view->m_translate[0] = 0.1;
  view->update();
  Settle(300);
  float rotation[16];
  std::copy(view->m_rotation, view->m_rotation + 16, rotation);
  const QImage before = view->grabFramebuffer();

  // The same mesh written anew (another file renamed over it).
  const MeshElement* elements = view->m_model.elements;
  RunScript("cp same.stl next.stl && mv next.stl part.stl");
  ASSERT_TRUE(WaitUntil([&] { return view->m_model.elements != elements && !view->Reloading(); }));
  EXPECT_TRUE(std::equal(rotation, rotation + 16, view->m_rotation));
  EXPECT_EQ(view->m_zoom, 160);
  EXPECT_EQ(view->m_displayMode, FacesTwoSidedWire);
  EXPECT_EQ(view->grabFramebuffer(), before);

  // Moved by less than its size: it stays where the view put the old one.
  const double scale = view->m_scale, offset = view->m_offset[0];
  elements = view->m_model.elements;
  RunScript("cat moved-a-little.stl > part.stl");
  ASSERT_TRUE(WaitUntil([&] { return view->m_model.elements != elements && !view->Reloading(); }));
  EXPECT_EQ(view->m_scale, scale);
  EXPECT_EQ(view->m_offset[0], offset);
  EXPECT_NE(view->grabFramebuffer(), before);
  EXPECT_EQ(view->m_zoom, 160);

  // Moved far: placed anew, the turn kept.
  elements = view->m_model.elements;
  RunScript("cat moved-far.stl > part.stl");
  ASSERT_TRUE(WaitUntil([&] { return view->m_model.elements != elements && !view->Reloading(); }));
  EXPECT_NE(view->m_offset[0], offset);
  EXPECT_EQ(view->m_zoom, 100);
  EXPECT_EQ(view->m_translate[0], 0);
  EXPECT_TRUE(std::equal(rotation, rotation + 16, view->m_rotation));
  // Placed as the same mesh opened afresh would be.
  const QImage reloaded = view->grabFramebuffer();
  Open(folder.File("moved-far.stl"));
  EXPECT_EQ(view->grabFramebuffer(), reloaded);
}

TEST_F(FileFollowingTest, TwoWorkAreasOnOneFileBothReloadAndItsOwnSaveReloadsNeither) {
  Start();
  WriteVersion("v5.stl", 5);
  const std::string path = WriteVersion("part.stl", 1);
  Open(path);
  CKetmoView* first = ActiveView();
  app->OnFileNew();
  Open(path);
  CKetmoView* second = ActiveView();
  ASSERT_NE(first, second);

  RunScript("cat v5.stl > part.stl");
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(first->m_model) == 5 && ShownVersion(second->m_model) == 5; }));

  // The second saves over the file: it shows what it saved, the first reads it.
  const MeshElement* firstElements = first->m_model.elements;
  const MeshElement* secondElements = second->m_model.elements;
  desktop.AnswerSave(path, 1);  // ASCII STL
  Frame()->RunCommand(ID_SAVE_DATA);
  ASSERT_TRUE(desktop.MessageTexts().empty());
  EXPECT_TRUE(WaitUntil([&] { return first->m_model.elements != firstElements && !first->Reloading(); }));
  Settle();
  EXPECT_EQ(second->m_model.elements, secondElements) << "its own save was read again";
  EXPECT_FALSE(second->Reloading());
  EXPECT_EQ(ShownVersion(first->m_model), 5);
}

TEST_F(FileFollowingTest, ABackgroundReadShowsItsProgressLeavesTheViewLiveAndEscapeStopsIt) {
  Start();
  WriteVersion("v3.stl", 3);
  const std::string path = WriteVersion("part.stl", 1);
  Open(path);
  CKetmoView* view = ActiveView();

  // The read stands still at 42% until it is asked to stop, as a long one would.
  ketmo::SetProgressDelayForTesting(0);
  ketmo::SetBeforeReadForTesting([](ReadObserver& observer) {
    for (int waited = 0; waited < 20000 && observer.Continue(0.42); ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  RunScript("cat v3.stl > part.stl");
  ASSERT_TRUE(WaitUntil([] { return g_pStatusBar->MessageText() == "読み込み中... 42%"; }));
  // Nothing is held back meanwhile.
  Frame()->RunCommand(ID_MODE_WIREFRAME);
  EXPECT_EQ(view->m_displayMode, Wireframe);
  EXPECT_TRUE(view->Reloading());

  // Escape in the view stops it: the mesh stays, without a word.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(view->Reloading());
  ketmo::SetBeforeReadForTesting(nullptr);
  ketmo::SetProgressDelayForTesting(-1);
  EXPECT_EQ(ShownVersion(view->m_model), 1);
  EXPECT_EQ(g_pStatusBar->MessageText().toStdString(), "ﾚﾃﾞｨ");
  EXPECT_TRUE(desktop.messages.empty());

  // The next change is read.
  RunScript("cp v3.stl next.stl && mv next.stl part.stl");
  EXPECT_TRUE(WaitUntil([&] { return ShownVersion(view->m_model) == 3; }));
}

TEST_F(FileFollowingTest, APipeReadOnceIsNotReadAgain) {
  Start();
  WriteVersion("v2.stl", 2);
  RunScript("mkfifo pipe.stl");
  // The writer waits for the program to open the pipe.
  QProcess writer;
  writer.setWorkingDirectory(QString::fromStdString(folder.Path()));
  writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat v2.stl > pipe.stl")});
  ASSERT_TRUE(writer.waitForStarted());
  Open(folder.File("pipe.stl"));
  ASSERT_TRUE(writer.waitForFinished());
  CKetmoView* view = ActiveView();
  EXPECT_EQ(ShownVersion(view->m_model), 2);
  // Read again, it would wait for a writer that never comes.
  EXPECT_FALSE(Enabled(ID_FILE_RELOAD));
  EXPECT_EQ(view->FilePath(), "");
}

}  // namespace
