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

// The names that a one-pixel selection pass over LIST_PICK finds, in record order.
std::vector<uint32_t> NamesUnder(CKetmoView& view, QPoint pixel) {
  view.makeCurrent();
  std::vector<uint32_t> names = view.SelectElements(pixel.x(), pixel.y());
  view.doneCurrent();
  return names;
}

void EnsurePickList(CKetmoView& view) {
  view.makeCurrent();
  view.EnsurePickList();
  view.doneCurrent();
}

TEST_F(ViewTest, PickListNamesEveryElementUnderAPixelInIndexOrder) {
  auto view = NewView();
  MeshModel mesh = SquareBehindTriangle();
  view->SetMesh(mesh);
  EnsurePickList(*view);
  const struct {
    double x, y;
    std::vector<uint32_t> names;
  } cases[] = {
      {0.2, 0.2, {0, 1}},  // under both, the farther one first
      {0.8, 0.6, {0}},     // the square's first half
      {0.3, 0.8, {0}},     // its second half, under the same name
      {1.3, 0.5, {}},      // beside the mesh
  };
  for (const auto& c : cases) EXPECT_EQ(NamesUnder(*view, PixelOf(c.x, c.y)), c.names) << c.x << "," << c.y;
}

TEST_F(ViewTest, PickListOfALargeMeshNamesElementsFromBothParts) {
  auto view = NewView();
  MeshModel mesh = SquareAmongMany(150000);
  view->SetMesh(mesh);
  EnsurePickList(*view);
  EXPECT_EQ(NamesUnder(*view, PixelOf(0.2, 0.3)), std::vector<uint32_t>{0});
  EXPECT_EQ(NamesUnder(*view, PixelOf(0.8, 0.7)), std::vector<uint32_t>{149999});
}

TEST_F(ViewTest, PickListIsCompiledAtOnceOnlyInAnEditMode) {
  auto view = NewView();
  view->m_editMode = EditFlip;
  MeshModel mesh = SquareBehindTriangle();
  view->SetMesh(mesh);
  EXPECT_EQ(NamesUnder(*view, PixelOf(0.2, 0.2)), (std::vector<uint32_t>{0, 1}));

  // Outside the edit modes a new mesh leaves the list empty until a pick asks
  // for it; the old mesh's names are gone at once.
  view->m_editMode = EditNone;
  MeshModel square = FrontSquare();
  view->SetMesh(square);
  EXPECT_TRUE(NamesUnder(*view, PixelOf(0.2, 0.2)).empty());
  EnsurePickList(*view);
  EXPECT_EQ(NamesUnder(*view, PixelOf(0.2, 0.2)), std::vector<uint32_t>{0});

  MeshModel empty;
  view->SetMesh(empty);
  EnsurePickList(*view);
  EXPECT_TRUE(NamesUnder(*view, PixelOf(0.2, 0.2)).empty());
}

}  // namespace
