// Puts meshes into a shown view, gives it commands or mouse moves, and judges the result by the
// colours of single pixels in a grabbed frame. The pixel positions in a 600 x 400 view rest on the
// initial camera: one mesh unit spans 350 pixels around the middle, and mesh y runs up while image
// y runs down. Where colours are not enough, the tests read the projection matrix, the scale and
// offsets, or the names of GL objects. GL_GLEXT_PROTOTYPES has to be defined before the GL
// headers, or glIsBuffer is not declared.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "view_fixture.h"

namespace {

// Middle of the square, and a point on its left edge (x = 125 in a 600 x 400 view).
constexpr int kCentreX = 300, kCentreY = 200, kEdgeX = 125, kEdgeY = 200;

TEST_F(ViewTest, ANewViewShowsOnlyTheBackground) {
  auto view = NewView();
  EXPECT_EQ(view->m_zoom, 100.0);
  EXPECT_EQ(view->m_backColor, 0);
  EXPECT_EQ(view->m_faceColor, 6);
  EXPECT_EQ(view->m_wireColor, 5);
  EXPECT_EQ(view->m_displayMode, 1);
  EXPECT_EQ(view->m_editMode, 0);
  const QImage frame = Frame(*view);
  // Every seventh pixel each way is sampled, and ASSERT ends the test at the first wrong one
  // instead of reporting thousands.
  for (int y = 0; y < frame.height(); y += 7) {
    for (int x = 0; x < frame.width(); x += 7) ASSERT_TRUE(IsWhite(frame.pixelColor(x, y))) << x << "," << y;
  }
}

// What each display mode draws.
struct ModeParts {
  int mode;
  bool faces;
  bool outlines;
};
constexpr ModeParts kModeParts[] = {{0, true, false}, {1, true, true}, {2, true, false}, {3, true, true}, {4, false, true}};

TEST_F(ViewTest, EachDisplayModeDrawsItsFacesAndOutlines) {
  auto view = NewView();
  MeshModel square = FrontSquare();
  view->SetMesh(square);
  for (const ModeParts& c : kModeParts) {
    view->SetDisplayModeCommand(c.mode);
    const QImage frame = Frame(*view);
    EXPECT_EQ(IsLitBlue(frame.pixelColor(kCentreX, kCentreY)), c.faces) << "mode " << c.mode;
    if (!c.faces) {
      // A dark face would also fail IsLitBlue, so only white shows that no face was drawn.
      EXPECT_TRUE(IsWhite(frame.pixelColor(kCentreX, kCentreY))) << "mode " << c.mode;
    }
    EXPECT_EQ(Near(frame, kEdgeX, kEdgeY, 2, IsLightBlue), c.outlines) << "mode " << c.mode;
    EXPECT_TRUE(view->DisplayModeState(c.mode).checked);
    EXPECT_TRUE(view->DisplayModeState(c.mode).enabled);
    // The remainder wraps mode 4 round to 0, so each mode is checked against a neighbour that must
    // not be ticked.
    EXPECT_FALSE(view->DisplayModeState((c.mode + 1) % 5).checked);
  }
}

TEST_F(ViewTest, AClockwiseFaceIsDarkOneSidedAndLitTwoSided) {
  auto view = NewView();
  // The corners run (0,0) (0,1) (1,1) (1,0), clockwise for the eye, so the facet normal points
  // away from it. Only two-sided lighting turns the normal round for such a face.
  MeshModel back = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 3, 2, 1}});
  view->SetMesh(back);
  view->SetDisplayModeCommand(FacesOneSided);
  EXPECT_TRUE(IsDark(Frame(*view).pixelColor(kCentreX, kCentreY)));
  view->SetDisplayModeCommand(FacesTwoSided);
  EXPECT_TRUE(IsLitBlue(Frame(*view).pixelColor(kCentreX, kCentreY)));
}

TEST_F(ViewTest, FaceColourShowsAtOnceWireAndBackgroundAfterARebuild) {
  auto view = NewView();
  MeshModel square = FrontSquare();
  view->SetMesh(square);
  view->m_faceColor = 4;  // green
  view->m_wireColor = 1;  // red
  view->m_backColor = 8;  // black
  // Redraw(false) only repaints: the face colour is read while drawing, but the outline and clear
  // colours wait for Redraw(true) below.
  view->Redraw(false);
  QImage frame = Frame(*view);
  const QColor face = frame.pixelColor(kCentreX, kCentreY);
  EXPECT_TRUE(face.green() > 150 && face.blue() < 40) << "the face is green without a rebuild";
  EXPECT_TRUE(Near(frame, kEdgeX, kEdgeY, 2, IsLightBlue)) << "the outline keeps its compiled colour";
  EXPECT_TRUE(IsWhite(frame.pixelColor(5, 5))) << "the clear colour is set by a rebuild";

  view->Redraw(true);
  frame = Frame(*view);
  EXPECT_TRUE(Near(frame, kEdgeX, kEdgeY, 2, [](QColor c) { return c.red() > 225 && c.green() < 30 && c.blue() < 30; }));
  EXPECT_TRUE(IsDark(frame.pixelColor(5, 5)));
}

// One triangle followed by elements collapsed onto its first corner, which
// draw nothing: the count decides how the mesh is built and dragged, while
// the picture stays cheap to draw.
MeshModel OneTriangleAmongMany(int count) {
  MeshModel model;
  AllocateMesh(model, 3, count);
  model.nodes[0] = {0, 0, 0};
  model.nodes[1] = {1, 0, 0};
  model.nodes[2] = {0, 1, 0};
  // With a corner count of 3 the fourth index is not used; it is 0 only to fill the array.
  model.elements[0] = {{0, 1, 2, 0}, 3};
  for (int e = 1; e < count; ++e) model.elements[e] = {{0, 0, 0, 0}, 3};
  model.nodeCount = 3;
  model.elementCount = count;
  return model;
}

TEST_F(ViewTest, ALargeMeshShowsItsBoxWhileDragged) {
  auto view = NewView();
  // A point inside the triangle, away from the box's edges.
  const int x = 230, y = 230;
  for (int count : {50000, 50001}) {
    // The two counts lie on either side of the limit: 50000 elements are still drawn in full
    // during a drag, 50001 are replaced by the box.
    MeshModel mesh = OneTriangleAmongMany(count);
    view->SetMesh(mesh);
    // The first move with the button held only starts the drag and turns nothing, so the sampled
    // points stay where the initial camera puts them.
    view->OnMouseMove(MK_LBUTTON, 10, 10);
    ASSERT_EQ(view->m_dragMode, DragRotate);
    const QImage dragging = Frame(*view);
    EXPECT_EQ(IsLitBlue(dragging.pixelColor(x, y)), count == 50000) << count;
    if (count > 50000) {
      EXPECT_TRUE(IsWhite(dragging.pixelColor(x, y)));
      EXPECT_TRUE(Near(dragging, kEdgeX, 375, 2, IsLightBlue)) << "the box's corner";
    }
    view->OnButtonUp();
    EXPECT_TRUE(IsLitBlue(Frame(*view).pixelColor(x, y))) << count;
  }
}

TEST_F(ViewTest, ALargeMeshIsBuiltOnAllCoresInEveryMode) {
  auto view = NewView();
  // Only the first and the last element have any area, so elements lost at either end of the build
  // show up as a missing half. Pixel (230, 270) is mesh point (0.3, 0.3) in the first, (370, 130)
  // is (0.7, 0.7) in the last; both lie off the diagonal, where an outline would run.
  MeshModel mesh = SquareAmongMany(150000);
  view->SetMesh(mesh);
  // Points in the first element's half and in the last element's half, and
  // the left and right edges of the square.
  for (const ModeParts& c : kModeParts) {
    view->SetDisplayModeCommand(c.mode);
    const QImage frame = Frame(*view);
    EXPECT_EQ(IsLitBlue(frame.pixelColor(230, 270)), c.faces) << "mode " << c.mode;
    EXPECT_EQ(IsLitBlue(frame.pixelColor(370, 130)), c.faces) << "mode " << c.mode;
    EXPECT_EQ(Near(frame, kEdgeX, kEdgeY, 2, IsLightBlue), c.outlines) << "mode " << c.mode;
    EXPECT_EQ(Near(frame, 475, kEdgeY, 2, IsLightBlue), c.outlines) << "mode " << c.mode;
  }
  view->m_wireColor = 1;  // red
  view->Redraw(true);
  EXPECT_TRUE(Near(Frame(*view), 475, kEdgeY, 2, [](QColor c) { return c.red() > 225 && c.green() < 30; }));
}

TEST_F(ViewTest, OrthographicBoxKeepsThePixelScale) {
  auto view = NewView();
  // SetViewport and the glGet calls need the view's context to be current, since no frame is being
  // drawn here.
  view->makeCurrent();
  const struct {
    int width, height;
    double halfX, halfY;
  } cases[] = {{600, 400, 0.857143, 0.571429}, {400, 600, 0.571429, 0.857143}, {1200, 400, 1.714286, 0.571429}};
  for (const auto& c : cases) {
    view->SetViewport(c.width, c.height);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    // In a centred orthographic matrix, element 0 is one over half the width. At 350 pixels per
    // unit, 600 pixels give 600 / 700 = 0.857143.
    EXPECT_NEAR(1.0 / m[0], c.halfX, 1e-6);
    EXPECT_NEAR(1.0 / m[5], c.halfY, 1e-6);
    EXPECT_NEAR(-2.0 / m[10], 14.0, 1e-5);  // near -7, far 7
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // Drawing multiplies the camera onto the current matrix, so SetViewport must not leave the
    // projection selected.
    EXPECT_EQ(mode, GL_MODELVIEW);
  }
  view->SetViewport(0, 0);  // an empty view divides by nothing
  view->doneCurrent();
}

TEST_F(ViewTest, NormalisationFitsTheMeshInAUnitCube) {
  CKetmoView view;
  const struct {
    MeshNode low, high;
    double scale;
    double offset[3];
  } cases[] = {
      {{0, 0, 0}, {2, 2, 2}, 0.5, {-0.5, -0.5, -0.5}},
      // Far from the origin, the longest extent still fills the cube.
      {{10, 0, 0}, {11, 1, 1}, 1.0, {-10.5, -0.5, -0.5}},
      {{500000, 20, -4}, {500003, 21, -3.5}, 1.0 / 3, {-500001.5 / 3, -20.5 / 3, 3.75 / 3}},
      {{-1, 0, 0}, {1, 4, 0}, 0.25, {0, -0.5, 0}},  // a flat mesh, longest along y
      {{3, 3, 3}, {3, 3, 3}, 1.0, {-3, -3, -3}},  // one point: no span, no division by zero
  };
  for (const auto& c : cases) {
    // Only the bounds are set, with no nodes and no shown window, as the result depends on nothing
    // else. The scale is one over the longest extent and each offset is minus the centre times the
    // scale: for x from 10 to 11 that is -10.5 * 1.0.
    view.m_model.minX = c.low.x, view.m_model.minY = c.low.y, view.m_model.minZ = c.low.z;
    view.m_model.maxX = c.high.x, view.m_model.maxY = c.high.y, view.m_model.maxZ = c.high.z;
    view.ComputeNormalization();
    EXPECT_DOUBLE_EQ(view.m_scale, c.scale);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(view.m_offset[i], c.offset[i]);
  }
}

TEST_F(ViewTest, TwoViewsKeepTheirOwnContextsAndCameras) {
  auto first = NewView(300, 300);
  auto second = NewView(300, 300);
  MeshModel a = FrontSquare(), b = FrontSquare();
  first->SetMesh(a);
  second->m_faceColor = 4;
  second->SetMesh(b);
  first->OnMouseMove(MK_LBUTTON, 0, 0);
  // A drag turns one degree per pixel, so 180 pixels make the first rotation element cos 180° =
  // -1.
  first->OnMouseMove(MK_LBUTTON, 180, 0);  // half a turn: the first view sees the back
  first->OnButtonUp();
  EXPECT_NEAR(first->m_rotation[0], -1.0f, 1e-5);
  EXPECT_EQ(second->m_rotation[0], 1.0f);
  first->SetDisplayModeCommand(FacesOneSided);
  EXPECT_TRUE(IsDark(Frame(*first).pixelColor(150, 150)));
  const QColor green = Frame(*second).pixelColor(150, 150);
  EXPECT_TRUE(green.green() > 150 && green.blue() < 40);
}

}  // namespace

namespace {

TEST_F(ViewTest, ViewsInOneWindowKeepTheirOwnLists) {
  // Views in one top-level window share GL lists and buffers, so equal names would make one view
  // draw the other's mesh. Separate windows, as in the test above, would not show this.
  QWidget window;
  window.resize(620, 300);
  CKetmoView* left = new CKetmoView(&window);
  CKetmoView* right = new CKetmoView(&window);
  left->setGeometry(0, 0, 300, 300);
  right->setGeometry(310, 0, 300, 300);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  MeshModel square = FrontSquare();
  left->SetMesh(square);
  // Only the lower left half of the square: the upper right stays empty.
  MeshModel triangle = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // The triangle has the same bounds as the square, so both views scale and place their meshes
  // alike and one pixel can be compared in both.
  right->SetMesh(triangle);
  const int upperRightX = 150 + 60, upperRightY = 150 - 60;
  EXPECT_TRUE(IsLitBlue(Frame(*left).pixelColor(upperRightX, upperRightY)));
  EXPECT_TRUE(IsWhite(Frame(*right).pixelColor(upperRightX, upperRightY)));

  // Closing a view gives its lists and buffers back; the other view keeps its own.
  const unsigned closedBox = right->ListName(LIST_BOX);
  // The names must be read before the view is deleted, as they cannot be asked for afterwards.
  const unsigned closedPositions = right->BufferNames().positions;
  EXPECT_NE(closedBox, left->ListName(LIST_BOX));
  EXPECT_NE(closedPositions, left->BufferNames().positions);
  // Deleting a child also takes it out of its parent, so the window later destroys only the left
  // view.
  delete right;
  left->makeCurrent();
  // Because the contexts share their objects, the left one can tell whether the closed view's
  // names still exist.
  EXPECT_EQ(glIsList(closedBox), GL_FALSE);
  EXPECT_EQ(glIsBuffer(closedPositions), GL_FALSE);
  EXPECT_EQ(glIsList(left->ListName(LIST_BOX)), GL_TRUE);
  EXPECT_EQ(glIsBuffer(left->BufferNames().positions), GL_TRUE);
  left->doneCurrent();
  EXPECT_TRUE(IsLitBlue(Frame(*left).pixelColor(upperRightX, upperRightY)));
}

}  // namespace
