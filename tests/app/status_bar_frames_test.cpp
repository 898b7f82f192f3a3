// The status bar beside the picture while a new mesh comes in: every picture
// the window shows during an Open and a reload is looked at, with the panes
// as they were painted and the mesh the view had drawn.
#include <QElapsedTimer>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app_fixture.h"
#include "mesh/stl_binary_writer.h"
#include "res/commands.h"
#include "shown_frames.h"
#include "view/read_with_progress.h"

namespace {

// A strip of `triangles` triangles, three nodes of its own each (as STL gives them).
MeshModel Strip(int triangles) {
  // The caller owns the arrays and must call FreeMesh. Triangle i uses nodes 3i to 3i + 2, so
  // triangle 1 has nodes 3, 4 and 5 and none are shared.
  MeshModel model;
  AllocateMesh(model, triangles * 3, triangles);
  for (int i = 0; i < triangles; ++i) {
    const double x = i * 0.01;
    model.nodes[3 * i] = {x, 0, 0};
    model.nodes[3 * i + 1] = {x + 0.01, 0, 0};
    model.nodes[3 * i + 2] = {x, 1, 0};
    model.elements[i].cornerCount = 3;
    for (int c = 0; c < 3; ++c) model.elements[i].indices[c] = 3 * i + c;
  }
  model.nodeCount = triangles * 3;
  model.elementCount = triangles;
  return model;
}

std::string Count(const char* name, int32_t count) {
  char text[64];
  // The text of a pane, padded to eight digits: Count("要素", 300) gives "要素：00000300".
  std::snprintf(text, sizeof text, "%s：%08d", name, count);
  return text;
}

// A match at position 0 only, so whatever progress follows the prefix is accepted.
bool Reading(const std::string& message) { return message.rfind("読み込み中", 0) == 0; }

class StatusBarFramesTest : public AppTest {
 protected:
  std::string WriteStrip(const std::string& name, int triangles) {
    MeshModel model = Strip(triangles);
    const std::string path = folder.File(name);
    // EXPECT and not ASSERT: the function returns a value, and after a failed write the mesh still
    // has to be freed.
    EXPECT_EQ(WriteStlBinary(path.c_str(), model), 0);
    FreeMesh(model);
    return path;
  }

  static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds at once. A
    // condition that is always false turns this into a plain wait that keeps handling events.
    while (!done()) {
      if (timer.elapsed() > milliseconds) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
  }
};

TEST_F(StatusBarFramesTest, CountsAndMessageChangeWithThePictureOfTheNewMesh) {
  // The counts differ, so a picture's element count tells which mesh it shows: 300 elements with
  // 900 nodes, or 2000 with 6000.
  constexpr int kOld = 300, kNew = 2000;
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "reload" : "open");
    Start();
    WriteStrip("new.stl", kNew);
    const std::string path = WriteStrip("part.stl", kOld);
    Open(path);
    CKetmoView* view = ActiveView();
    ASSERT_EQ(view->m_model.elementCount, kOld);
    // Half a second for repaints left over from the first Open, before pictures are judged.
    WaitUntil([] { return false; }, 500);

    // The read stands still until a picture has shown its progress, so that
    // pictures of the old mesh with the read under way are seen.
    std::atomic<bool> progressShown{false};
    ketmo::SetProgressDelayForTesting(0);
    // This runs on the reading thread and reports 0.42 about every millisecond. It ends when a
    // picture has shown the progress, when Continue() returns false, or after 20000 turns.
    ketmo::SetBeforeReadForTesting([&](ReadObserver& observer) {
      for (int waited = 0; waited < 20000 && !progressShown && observer.Continue(0.42); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    int pictures = 0, mixed = 0, idleBeforeTheMesh = 0;
    bool newShown = false;
    auto frames = std::make_unique<ShownFrames>(view, [&](const ShownFrame& frame) {
      ++pictures;
      // The panes are held against what was drawn, not against the model. 300 drawn elements
      // beside "要素：00002000" make a mixed picture.
      const bool counted = frame.nodes == Count("節点", frame.drawnNodes) &&
                           frame.elements == Count("要素", frame.drawnElements);
      if (!counted) {
        ++mixed;
        ADD_FAILURE() << "a picture of " << frame.drawnElements << " elements beside " << frame.nodes << " "
                      << frame.elements << " (" << frame.message << ")";
      }
      if (frame.drawnElements == kNew) {
        newShown = true;
        EXPECT_EQ(frame.message, "ﾚﾃﾞｨ");
      } else if (progressShown && !Reading(frame.message)) {
        // The idle text is allowed before the first picture with progress. After it, the old mesh
        // must stay beside the reading message until the new one is drawn.
        ++idleBeforeTheMesh;
        ADD_FAILURE() << "the old mesh beside \"" << frame.message << "\" after the read began";
      }
      if (Reading(frame.message)) progressShown = true;
    });
    ASSERT_TRUE(frames->FoundPanes());

    if (reload) {
      QProcess shell;
      shell.setWorkingDirectory(QString::fromStdString(folder.Path()));
      // The shell rewrites part.stl in place from another process, and no command is given: the
      // view has to notice the change itself.
      shell.start("/bin/sh", {"-c", "cat new.stl > part.stl"});
      ASSERT_TRUE(shell.waitForStarted());
      // Waiting this way keeps events going, where waitForFinished() would stop the repaints being
      // watched.
      EXPECT_TRUE(WaitUntil([&] { return shell.state() == QProcess::NotRunning; }));
    } else {
      Open(folder.File("new.stl"));
    }
    EXPECT_TRUE(WaitUntil([&] { return newShown && !view->Reloading(); }));
    // Late pictures are still judged for a while after the new mesh has appeared.
    WaitUntil([] { return false; }, 300);
    ketmo::SetBeforeReadForTesting(nullptr);
    ketmo::SetProgressDelayForTesting(-1);

    EXPECT_TRUE(progressShown);
    EXPECT_EQ(view->m_model.elementCount, kNew);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(idleBeforeTheMesh, 0);
    // Without any picture the two zero counts above would prove nothing.
    EXPECT_GT(pictures, 0);
    // The observer was built on the view, so it goes before the application that holds the view.
    // The next round starts a new one.
    frames.reset();
    app.reset();
  }
}

}  // namespace
