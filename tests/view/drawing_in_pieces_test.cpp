// A mesh that takes many pieces to draw shows the same pixels as the same
// mesh drawn in one draw: in a view, in its off-screen copy and without a
// display.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <map>
#include <random>

#include "platform/headless_gl.h"
#include "view/vertex_buffers.h"
#include "view_fixture.h"

namespace {

// 300,000 small triangles at random through one box, facing either way: the
// faces take seven pieces and the outlines four (of fourteen batches), more
// than the driver is given at a time and, for the faces, more than the ring of
// positions holds; each pixel is covered by several triangles, so a piece
// drawn out of order, or with another piece's positions or normals, would show.
MeshModel CrossingTriangles() {
  constexpr int kTriangles = 300000;
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> place(-1.0, 1.0);
  std::uniform_real_distribution<double> corner(-0.04, 0.04);
  MeshModel model;
  AllocateMesh(model, 3 * kTriangles, kTriangles);
  for (int t = 0; t < kTriangles; ++t) {
    const double x = place(random), y = place(random), z = place(random);
    for (int c = 0; c < 3; ++c) {
      model.nodes[3 * t + c] = {x + corner(random), y + corner(random), z + corner(random)};
      model.elements[t].indices[c] = 3 * t + c;
    }
    model.elements[t].cornerCount = 3;
  }
  model.nodeCount = 3 * kTriangles;
  model.elementCount = kTriangles;
  return model;
}

// The view's scene drawn into the current context's framebuffer.
QImage DrawnScene(CKetmoView& view, int width, int height) {
  view.DrawScene();
  glFinish();
  QImage image(width, height, QImage::Format_RGBA8888);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  return image;
}

// A view of the crossing triangles in `mode`, built as the command line builds
// it, in a context without a display.
void ShowCrossingTriangles(CKetmoView& view, int mode, int width, int height) {
  view.m_displayMode = mode;
  MeshModel mesh = CrossingTriangles();
  view.SetMesh(mesh);
  view.BuildPickList();
  view.InitRenderState();
  view.SetViewport(width, height);
  view.BuildViewLists();
}

// Draws as the command line does, in a context without a display.
QImage DrawHeadless(int mode, int width, int height) {
  CKetmoView view;
  ShowCrossingTriangles(view, mode, width, height);
  return DrawnScene(view, width, height);
}

class DrawingInPiecesTest : public ViewTest {
 protected:
  void TearDown() override { ketmo::SetDrawInPiecesForTesting(true); }
};

TEST_F(DrawingInPiecesTest, TheViewAndItsCopyShowWhatOneDrawShowsInEveryMode) {
  auto view = NewView(400, 300);
  MeshModel mesh = CrossingTriangles();
  view->SetMesh(mesh);
  for (int mode = 0; mode <= 4; ++mode) {
    view->SetDisplayModeCommand(mode);
    ketmo::SetDrawInPiecesForTesting(true);
    const QImage pieces = Frame(*view);
    const QImage copyInPieces = view->RenderToBitmap(400, 300).convertToFormat(QImage::Format_RGB32);
    ketmo::SetDrawInPiecesForTesting(false);
    const QImage whole = Frame(*view);
    const QImage copyWhole = view->RenderToBitmap(400, 300).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(pieces.isNull());
    ASSERT_FALSE(copyInPieces.isNull());
    EXPECT_EQ(pieces, whole) << "mode " << mode;
    EXPECT_EQ(copyInPieces, copyWhole) << "mode " << mode;
    EXPECT_EQ(copyInPieces, pieces) << "mode " << mode;
  }
}

TEST_F(DrawingInPiecesTest, WithoutADisplayPiecesShowWhatOneDrawShows) {
  ketmo::HeadlessGlContext context;
  ASSERT_TRUE(context.Create(320, 240)) << context.Error();
  for (int mode = 0; mode <= 4; ++mode) {
    ketmo::SetDrawInPiecesForTesting(true);
    const QImage pieces = DrawHeadless(mode, 320, 240);
    ketmo::SetDrawInPiecesForTesting(false);
    const QImage whole = DrawHeadless(mode, 320, 240);
    EXPECT_EQ(pieces, whole) << "mode " << mode;
  }
}

// A driver that has not finished a piece within any one wait: each fence
// wait times out three times before the real wait is asked.
unsigned SlowFenceWait(void* fence, unsigned flags, uint64_t timeout) {
  static std::map<void*, int> timeouts;
  if (++timeouts[fence] <= 3) return GL_TIMEOUT_EXPIRED;
  timeouts.erase(fence);
  return glClientWaitSync(static_cast<GLsync>(fence), flags, timeout);
}

// A slot of a ring is written again only after the driver has finished the
// piece that last read it, however long its fence takes: a GPU driver may read
// a piece's vertices after the draw call returned, and a slot rewritten early
// would show another piece's triangles in its place.
TEST_F(DrawingInPiecesTest, ASlotIsWrittenAgainOnlyAfterItsLastPieceIsDoneHoweverLongTheWait) {
  ketmo::HeadlessGlContext context;
  ASSERT_TRUE(context.Create(320, 240)) << context.Error();
  const QImage whole = [] {
    ketmo::SetDrawInPiecesForTesting(false);
    return DrawHeadless(FacesOneSidedWire, 320, 240);
  }();
  ketmo::SetDrawInPiecesForTesting(true);
  std::vector<ketmo::PieceEvent> trace;
  ketmo::SetPieceTraceForTesting(&trace);
  const ketmo::FenceWaitFunction before = ketmo::SetFenceWaitForTesting(SlowFenceWait);
  const QImage pieces = DrawHeadless(FacesOneSidedWire, 320, 240);
  ketmo::SetFenceWaitForTesting(before);
  ketmo::SetPieceTraceForTesting(nullptr);
  EXPECT_EQ(pieces, whole);

  // The faces, then the outlines: each draw numbers its pieces from 0 and
  // gives its rings fresh storage.
  int draws = 1, rewrites = 0;
  int64_t highestPiece = 0;
  std::map<int64_t, int64_t> lastPieceOfSlot;
  std::map<int64_t, bool> done;
  for (const ketmo::PieceEvent& event : trace) {
    if (event.kind == ketmo::PieceEvent::kDone) done[event.piece] = true;
    if (event.kind != ketmo::PieceEvent::kWritten) continue;
    if (event.piece == 0 && highestPiece > 0) {
      ++draws;
      highestPiece = 0;
      lastPieceOfSlot.clear();
      done.clear();
    }
    highestPiece = std::max(highestPiece, event.piece);
    auto last = lastPieceOfSlot.find(event.slot);
    if (last != lastPieceOfSlot.end() && last->second != event.piece) {
      ++rewrites;
      EXPECT_TRUE(done[last->second]) << "draw " << draws << ": piece " << event.piece << " written into slot "
                                      << event.slot << " before piece " << last->second << " was done";
    }
    lastPieceOfSlot[event.slot] = event.piece;
  }
  EXPECT_EQ(draws, 2);     // the faces and the outlines
  EXPECT_GE(rewrites, 3);  // the faces' seven pieces take the ring's four slots again
}

// Frames compute the positions and normals from the mesh itself. A mesh whose
// elements moved or went since its buffers were built (every change builds
// them anew before the next frame) is not read: the frame shows no faces or
// outlines of it, where reading it would show stale elements or read freed ones.
TEST_F(DrawingInPiecesTest, AFrameReadsNothingOfAMeshChangedSinceItsBuffersWereBuilt) {
  ketmo::HeadlessGlContext context;
  ASSERT_TRUE(context.Create(320, 240)) << context.Error();
  CKetmoView view;
  ShowCrossingTriangles(view, FacesOneSidedWire, 320, 240);
  const QImage built = DrawnScene(view, 320, 240);
  MeshModel& mesh = view.m_model;
  const int32_t elements = mesh.elementCount;
  ASSERT_EQ(ReserveElements(mesh, 2 * mesh.elementCapacity), 0);  // new storage; the old is released
  const QImage moved = DrawnScene(view, 320, 240);
  mesh.elementCount = elements / 2;
  const QImage fewer = DrawnScene(view, 320, 240);
  view.BuildViewLists();
  const QImage rebuilt = DrawnScene(view, 320, 240);

  // Nothing but the background: one colour.
  const QRgb background = moved.pixel(0, 0);
  auto shown = [&](const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != background;
    }
    return count;
  };
  EXPECT_GT(shown(built), 20000);
  EXPECT_EQ(shown(moved), 0);
  EXPECT_EQ(fewer, moved);
  EXPECT_GT(shown(rebuilt), 20000);
  EXPECT_NE(rebuilt, built);
}

}  // namespace
