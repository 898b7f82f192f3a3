// The pick of a left click: the elements under a pixel, found by a selection
// pass over the elements near it, exactly as a pass over every named face.
#include <GL/gl.h>

#include <cmath>

#include "view_fixture.h"

namespace {

// Element 0 is the unit square at z = 0 (split along its diagonal from (0,0)
// to (1,1)); element 1 the triangle (0,0) (1,0) (0,1) in front of it at z = 1.
MeshModel SquareBehindTriangle() {
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
                  {{0, 1, 2, 3}, {4, 5, 6}});
}

// The pixel where the mesh point (x, y) is drawn in a 600 x 400 view with the
// initial camera: the unit square spans 350 pixels around the middle.
QPoint PixelOf(double x, double y) { return {int(300 + 350 * (x - 0.5)), int(200 - 350 * (y - 0.5))}; }

CKetmoView::SelectionHits Pick(CKetmoView& view, QPoint pixel) {
  view.makeCurrent();
  CKetmoView::SelectionHits hits = view.PickElements(pixel.x(), pixel.y());
  view.doneCurrent();
  return hits;
}

// The reference: a pass over every element's named faces compiled into LIST_PICK.
CKetmoView::SelectionHits FullPass(CKetmoView& view, QPoint pixel) {
  view.makeCurrent();
  glNewList(view.ListName(LIST_PICK), GL_COMPILE);
  view.EmitFaces(true);
  glEndList();
  CKetmoView::SelectionHits hits = view.SelectElements(pixel.x(), pixel.y());
  view.BuildPickList();
  view.doneCurrent();
  return hits;
}

// A mesh where a prefilter could go wrong: a closed box of quadrilaterals
// (front and back under most pixels), elements seen edge-on, a sliver
// triangle, a collapsed triangle and a quadrilateral folded along its diagonal.
MeshModel Awkward() {
  std::vector<MeshNode> nodes = {
      // a box from (0,0,0) to (1,1,1)
      {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
      // edge-on to the viewer: a quadrilateral in the plane x = 0.5
      {0.5, 0.2, 0.2}, {0.5, 0.8, 0.2}, {0.5, 0.8, 0.8}, {0.5, 0.2, 0.8},
      // a sliver and a collapsed triangle
      {0.1, 0.1, 1.2}, {0.9, 0.1001, 1.2}, {0.5, 0.1, 1.2}, {0.3, 0.3, 1.1},
      // a folded quadrilateral
      {0.2, 0.6, 1.3}, {0.8, 0.6, 0.9}, {0.8, 0.95, 1.3}, {0.2, 0.95, 0.9},
  };
  std::vector<std::vector<int32_t>> elements = {
      {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3},
      {8, 9, 10, 11}, {12, 13, 14}, {15, 15, 15}, {16, 17, 18, 19},
  };
  return MakeMesh(nodes, elements);
}

TEST_F(ViewTest, PickFindsEveryElementUnderAPixelNearestFirst) {
  auto view = NewView();
  MeshModel mesh = SquareBehindTriangle();
  view->SetMesh(mesh);
  const struct {
    double x, y;
    std::vector<uint32_t> names;
  } cases[] = {
      {0.2, 0.2, {1, 0}},  // under both, the nearer (the triangle in front) first
      {0.8, 0.6, {0}},     // the square's first half
      {0.3, 0.8, {0}},     // its second half, under the same name
      {1.3, 0.5, {}},      // beside the mesh
  };
  for (const auto& c : cases) {
    const CKetmoView::SelectionHits hits = Pick(*view, PixelOf(c.x, c.y));
    EXPECT_EQ(hits.elements, c.names) << c.x << "," << c.y;
    EXPECT_FALSE(hits.overflow);
  }
}

TEST_F(ViewTest, PickFindsWhatAPassOverEveryNamedFaceFinds) {
  auto view = NewView();
  MeshModel mesh = Awkward();
  view->SetMesh(mesh);
  // Straight on, then turned so that faces go edge-on and behind one another.
  const struct {
    double angleX, angleY, zoom;
  } cameras[] = {{0, 0, 100}, {35, 20, 100}, {90, 0, 140}, {0, 90, 60}, {-60, 145, 100}};
  int compared = 0, withHits = 0;
  for (const auto& camera : cameras) {
    view->ResetView();
    view->m_zoom = camera.zoom;
    view->makeCurrent();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(camera.angleX, 1, 0, 0);
    glRotated(camera.angleY, 0, 1, 0);
    glGetFloatv(GL_MODELVIEW_MATRIX, view->m_rotation);
    glLoadIdentity();
    view->doneCurrent();
    for (int y = 2; y < 400; y += 9) {
      for (int x = 3; x < 600; x += 11) {
        const CKetmoView::SelectionHits picked = Pick(*view, {x, y});
        const CKetmoView::SelectionHits full = FullPass(*view, {x, y});
        ASSERT_EQ(picked.elements, full.elements) << "at " << x << "," << y << " camera " << camera.angleX;
        ASSERT_EQ(picked.overflow, full.overflow);
        ++compared;
        withHits += full.elements.empty() ? 0 : 1;
      }
    }
  }
  // The comparison covered the mesh, not only the background.
  EXPECT_GT(withHits, compared / 10);
}

TEST_F(ViewTest, PickOverflowsWhenMoreElementsLieUnderThePixelThanTheBufferHolds) {
  auto view = NewView();
  // 30 squares stacked one behind the other: 30 hits under the middle.
  std::vector<MeshNode> nodes;
  std::vector<std::vector<int32_t>> elements;
  for (int i = 0; i < 30; ++i) {
    const double z = i / 30.0;
    const int32_t at = int32_t(nodes.size());
    nodes.insert(nodes.end(), {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}});
    elements.push_back({at, at + 1, at + 2, at + 3});
  }
  MeshModel stack = MakeMesh(nodes, elements);
  view->SetMesh(stack);
  const CKetmoView::SelectionHits picked = Pick(*view, {300, 200});
  EXPECT_TRUE(picked.overflow);
  EXPECT_TRUE(picked.elements.empty());
  EXPECT_TRUE(FullPass(*view, {300, 200}).overflow);
  // Beside the stack nothing overflows.
  EXPECT_FALSE(Pick(*view, {20, 20}).overflow);
}

TEST_F(ViewTest, AMeshFarFromTheOriginIsDrawnPickedAndCapturedLikeTheSameMeshAtTheOrigin) {
  // The flag three units across, once at the origin and once in survey coordinates.
  auto flagAt = [](double x, double y, double z) {
    MeshModel flag = FrontFlag();
    for (int32_t i = 0; i < flag.nodeCount; ++i) {
      flag.nodes[i] = {flag.nodes[i].x * 3 + x, flag.nodes[i].y * 3 + y, flag.nodes[i].z * 3 + z};
    }
    return flag;
  };
  auto near = NewView(), far = NewView();
  MeshModel nearFlag = flagAt(0, 0, 0), farFlag = flagAt(500000, 4200000, 35);
  near->SetMesh(nearFlag);
  far->SetMesh(farFlag);
  const QImage shown = Frame(*far);
  int differing = 0;
  const QImage reference = Frame(*near);
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != reference.pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
  // As large as the unit square: the triangle up and left of the middle, the quadrilateral below.
  EXPECT_TRUE(IsLitBlue(shown.pixelColor(PixelOf(0.2, 0.6))));
  EXPECT_TRUE(IsWhite(shown.pixelColor(PixelOf(0.8, 0.8))));
  for (const auto& [at, element] : {std::pair{PixelOf(0.2, 0.6), 1u}, std::pair{PixelOf(0.7, 0.2), 0u}}) {
    EXPECT_EQ(Pick(*far, at).elements, std::vector<uint32_t>{element});
  }
  EXPECT_TRUE(Pick(*far, PixelOf(0.8, 0.8)).elements.empty());
  // The copy draws the same picture.
  EXPECT_EQ(far->RenderToBitmap(far->ViewWidth(), far->ViewHeight()).convertToFormat(QImage::Format_RGB32), shown);
}

}  // namespace
