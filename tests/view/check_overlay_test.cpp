// The mesh check drawn over the mesh: the open, non-manifold and
// inconsistent edges in their colours, in every display mode, in front of
// whatever faces lie before them, and gone when the check is switched off;
// the crossing elements' sides once the search for them has finished.
#include <cstdlib>

#include "support/check_meshes.h"
#include "view_fixture.h"

namespace {

bool IsRed(QColor c) { return c.red() > 225 && c.green() < 30 && c.blue() < 30; }
bool IsPurple(QColor c) { return c.red() > 225 && c.green() < 30 && c.blue() > 225; }
bool IsYellow(QColor c) { return c.red() > 225 && c.green() > 225 && c.blue() < 30; }
bool IsOrange(QColor c) { return c.red() > 225 && std::abs(c.green() - 128) < 30 && c.blue() < 30; }
bool IsDefectColour(QColor c) { return IsRed(c) || IsPurple(c) || IsYellow(c); }

int Count(const QImage& frame, bool (*colour)(QColor)) {
  int count = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) count += colour(frame.pixelColor(x, y)) ? 1 : 0;
  }
  return count;
}

// Three pages on one spine from (0, 0, 0) to (0, 1, 0): to the right and to
// the left in the plane z = 0, and one towards the viewer, seen edge-on. The
// spine is drawn down the middle of a 600 x 400 view, 175 pixels long.
MeshModel ThreePagesOnASpine() {
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 1}},
                  {{0, 1, 2, 3}, {0, 3, 4, 5}, {0, 6, 7, 3}});
}

struct Marked {
  const char* name;
  MeshModel (*mesh)();
  QPoint at;  // a point of a marked edge in a 600 x 400 view
  bool (*colour)(QColor);
};

const Marked kMarked[] = {
    // The square's left edge is open.
    {"sheet", [] { return FrontSquare(); }, {125, 200}, IsRed},
    // Facet 0 lies in the back face and is turned: its diagonal runs through
    // the middle, behind the front face.
    {"cube with a facet turned", [] { return FlippedElements(TriangleCube(), {0}); }, {300, 200}, IsYellow},
    {"three pages", ThreePagesOnASpine, {300, 200}, IsPurple},
};

}  // namespace

TEST_F(ViewTest, TheCheckMarksEachDefectInItsColourOverEveryDisplayMode) {
  auto view = NewView();
  for (const Marked& c : kMarked) {
    MeshModel mesh = c.mesh();
    view->SetMesh(mesh);
    view->OnMeshCheck();
    ASSERT_TRUE(view->MeshCheckState().checked) << c.name;
    for (int mode = FacesOneSided; mode <= Wireframe; ++mode) {
      view->SetDisplayModeCommand(mode);
      EXPECT_TRUE(Near(Frame(*view), c.at.x(), c.at.y(), 1, c.colour)) << c.name << ", mode " << mode;
    }
    // Off again: nothing of the marks is left.
    view->OnMeshCheck();
    EXPECT_FALSE(view->MeshCheckState().checked);
    EXPECT_FALSE(Near(Frame(*view), c.at.x(), c.at.y(), 2, IsDefectColour)) << c.name;
  }
}

TEST_F(ViewTest, TheOpenEdgesOfASheetAreTracedTwoPixelsWideAndOnlyThere) {
  auto view = NewView();
  MeshModel square = FrontSquare();
  view->SetMesh(square);
  view->SetDisplayModeCommand(FacesOneSided);
  view->OnMeshCheck();
  const QImage frame = Frame(*view);
  // All four sides of the square, and not its inside.
  for (const QPoint& at : {QPoint(125, 200), QPoint(475, 200), QPoint(300, 25), QPoint(300, 375)}) {
    EXPECT_TRUE(Near(frame, at.x(), at.y(), 1, IsRed)) << at.x() << "," << at.y();
  }
  EXPECT_TRUE(IsLitBlue(frame.pixelColor(300, 200)));
  int redAcross = 0;
  for (int x = 110; x < 140; ++x) redAcross += IsRed(frame.pixelColor(x, 200)) ? 1 : 0;
  EXPECT_EQ(redAcross, 2);
  // A picture drawn in a context of its own carries the marks too.
  const QImage copy = view->RenderToBitmap(600, 400).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(Near(copy, 125, 200, 1, IsRed));
}

TEST_F(ViewTest, AClosedCubeShowsNoMark) {
  auto view = NewView();
  MeshModel cube = QuadrilateralCube();
  view->SetMesh(cube);
  view->OnMeshCheck();
  view->WaitForMeshCheck();
  EXPECT_EQ(view->CheckSummary(), "問題なし");
  for (int mode : {FacesOneSidedWire, Wireframe}) {
    view->SetDisplayModeCommand(mode);
    const QImage frame = Frame(*view);
    EXPECT_EQ(Count(frame, IsDefectColour) + Count(frame, IsOrange), 0) << "mode " << mode;
  }
}

TEST_F(ViewTest, TheMarksFollowAFlipAndItsUndoAtOnce) {
  auto view = NewView();
  MeshModel cube = QuadrilateralCube();
  view->SetMesh(cube);
  view->SetDisplayModeCommand(FacesOneSided);
  view->OnMeshCheck();
  // The front face (z = 1) turned: its four edges, the square's outline, go yellow.
  view->m_editMode = EditFlip;
  const uint32_t front = 1;
  view->ConfirmPicked(1, &front);
  EXPECT_TRUE(Near(Frame(*view), 125, 200, 1, IsYellow));
  view->WaitForMeshCheck();
  EXPECT_EQ(view->CheckSummary(), "開いた辺 0  非多様体辺 0  向き不整合 4  縮退 0  重複 0  交差 0");
  ASSERT_TRUE(view->UndoEdit());
  EXPECT_FALSE(Near(Frame(*view), 125, 200, 2, IsDefectColour));
  view->WaitForMeshCheck();
  EXPECT_EQ(view->CheckSummary(), "問題なし");
}

// The edges of the other defects show at once; the crossing elements' when
// their search has ended, and not a moment before: the frame is drawn while it runs.
TEST_F(ViewTest, TheCrossingElementsAreMarkedInOrangeOnceTheirSearchHasFinished) {
  auto view = NewView();
  MeshModel cubes = TwoCubesPushedTogether();
  view->SetMesh(cubes);
  view->SetDisplayModeCommand(FacesOneSided);
  view->OnMeshCheck();
  EXPECT_EQ(view->CheckSummary(), "開いた辺 0  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 検査中");
  EXPECT_EQ(Count(Frame(*view), IsOrange), 0);
  view->WaitForMeshCheck();
  EXPECT_EQ(view->CheckSummary(), "開いた辺 0  非多様体辺 0  向き不整合 0  縮退 0  重複 0  交差 6");
  EXPECT_GT(Count(Frame(*view), IsOrange), 0);
  // A picture drawn in a context of its own carries them too.
  EXPECT_GT(Count(view->RenderToBitmap(600, 400).convertToFormat(QImage::Format_RGB32), IsOrange), 0);
  view->OnMeshCheck();
  EXPECT_EQ(Count(Frame(*view), IsOrange), 0);
}
