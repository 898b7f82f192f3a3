// The faces and outlines the view draws from its buffers against the same
// scene drawn the plain way, one vertex at a time: a strip per triangle and a
// line strip per element, in the same state. Not one pixel may differ.
#include <GL/gl.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>

#include "mesh/mesh_writers.h"
#include "support/temp_dir.h"
#include "view/mesh_file_read.h"
#include "view_fixture.h"

namespace {

// Which cells of a grid are two triangles: every third, all or none.
enum class Split { EveryThird, All, None };

// A wavy grid of cells, every third one two triangles and the others
// quadrilaterals (unless `split` says otherwise), so that the faces face many
// ways and both kinds mix. With no wave it is flat, and with an even number of
// cells its middle node is the centre the view turns about, where the eye is.
MeshModel WavyGrid(int cells, double wave = 0.15, Split split = Split::EveryThird) {
  std::vector<MeshNode> nodes;
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      const double x = double(i) / cells, y = double(j) / cells;
      nodes.push_back({float(x), float(y), float(wave * std::sin(9 * x) * std::cos(7 * y))});
    }
  }
  std::vector<std::vector<int32_t>> elements;
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const int32_t a = j * (cells + 1) + i, b = a + 1, c = a + cells + 2, d = a + cells + 1;
      if (split == Split::All || (split == Split::EveryThird && (i + j) % 3 == 0)) {
        elements.push_back({a, b, c});
        elements.push_back({a, c, d});
      } else {
        elements.push_back({a, b, c, d});
      }
    }
  }
  return MakeMesh(nodes, elements);
}

void Vertex(const CKetmoView& view, const MeshNode& p) {
  glVertex3f(float(view.m_scale * p.x + view.m_offset[0]), float(view.m_scale * p.y + view.m_offset[1]),
             float(view.m_scale * p.z + view.m_offset[2]));
}

int Corners(const MeshElement& element) { return element.cornerCount == 3 ? 3 : 4; }

// The scene as the view's drawing does it, with the faces and outlines given
// one vertex at a time.
void DrawPlainScene(const CKetmoView& view) {
  const MeshModel& m = view.m_model;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  glTranslated(view.m_translate[0], view.m_translate[1], view.m_translate[2]);
  glMultMatrixf(view.m_rotation);
  const int mode = view.m_displayMode;
  if (mode != Wireframe) {
    const PaletteColor& face = kPalette[view.m_faceColor];
    const GLfloat diffuse[4] = {face.red, face.green, face.blue, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    const bool twoSided = mode == FacesTwoSided || mode == FacesTwoSidedWire;
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, twoSided ? 0 : 1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided ? 1 : 0);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    auto triangle = [&](const MeshElement& e, int a, int b, int c) {
      const MeshNode &p0 = m.nodes[e.indices[a]], &p1 = m.nodes[e.indices[b]], &p2 = m.nodes[e.indices[c]];
      const Vector3 n = FacetNormal(p0, p1, p2);
      glNormal3f(float(n.x), float(n.y), float(n.z));
      glBegin(GL_TRIANGLE_STRIP);
      Vertex(view, p0);
      Vertex(view, p1);
      Vertex(view, p2);
      glEnd();
    };
    for (int32_t e = 0; e < m.elementCount; ++e) {
      triangle(m.elements[e], 0, 1, 2);
      if (Corners(m.elements[e]) == 4) triangle(m.elements[e], 0, 2, 3);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_LIGHTING);
  }
  if (mode == FacesOneSidedWire || mode == FacesTwoSidedWire || mode == Wireframe) {
    const PaletteColor& wire = kPalette[view.m_wireColor];
    glColor3f(wire.red, wire.green, wire.blue);
    glLineWidth(1.0f);
    for (int32_t e = 0; e < m.elementCount; ++e) {
      const MeshElement& element = m.elements[e];
      glBegin(GL_LINE_STRIP);
      for (int c = 0; c <= Corners(element); ++c) Vertex(view, m.nodes[element.indices[c % Corners(element)]]);
      glEnd();
    }
  }
  glPopMatrix();
}

// Draws into the view's framebuffer and reads the picture back.
QImage Draw(CKetmoView& view, const std::function<void()>& draw) {
  view.makeCurrent();
  const int w = view.ViewWidth(), h = view.ViewHeight();
  view.SetViewport(w, h);
  draw();
  glFinish();
  QImage image(w, h, QImage::Format_RGBA8888);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  view.doneCurrent();
  return image;
}

int DifferingPixels(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  }
  return differing;
}

int NonBackgroundPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != qRgba(255, 255, 255, 255);
  }
  return count;
}

TEST_F(ViewTest, BuffersDrawExactlyThePixelsOfTheFacesAndOutlinesGivenOneVertexAtATime) {
  auto view = NewView(500, 400);
  // A few dozen elements, more than the pieces the buffers are filled in
  // (mixed, then triangles only and quadrilaterals only), and a flat plate with
  // a node where the eye is.
  struct Grid {
    int cells;
    double wave;
    Split split;
  };
  for (const Grid& g : {Grid{6, 0.15, Split::EveryThird}, Grid{240, 0.15, Split::EveryThird},
                        Grid{240, 0.15, Split::All}, Grid{240, 0.15, Split::None}, Grid{6, 0.0, Split::EveryThird}}) {
    MeshModel grid = WavyGrid(g.cells, g.wave, g.split);
    view->SetMesh(grid);
    SCOPED_TRACE(view->m_model.elementCount);
    // Turned, so that faces of both sides and outlines of every slope show.
    view->OnMouseMove(MK_LBUTTON, 100, 100);
    view->OnMouseMove(MK_LBUTTON, 160, 140);
    view->OnButtonUp();
    for (int mode = FacesOneSided; mode <= Wireframe; ++mode) {
      SCOPED_TRACE(mode);
      view->SetDisplayModeCommand(mode);
      const QImage buffers = Draw(*view, [&] { view->DrawScene(); });
      const QImage plain = Draw(*view, [&] { DrawPlainScene(*view); });
      EXPECT_GT(NonBackgroundPixels(plain), 1000);
      EXPECT_EQ(DifferingPixels(buffers, plain), 0);
    }
  }
}

// Outlines as pairs of 16-bit indices: batches of elements split where the
// next element's positions would be out of an index's reach; the pairs of an
// element go round its corners among the positions, in order. Batches of
// triangles only (or quadrilaterals only) draw from one shared pattern, mixed
// ones from indices of their own after the patterns.
TEST(OutlineIndicesTest, PairsGoRoundEachElementsCornersAndBatchesStayWithinReach) {
  const int32_t kTriangles = 65536 / 3;  // leaves 1 position: no room for a triangle
  const int32_t kQuads = 65536 / 6;      // leaves 4 positions: no room for a quadrilateral
  std::vector<int> mixed;
  for (int i = 0; i < 70000; ++i) mixed.push_back(i % 5 == 0 ? 4 : 3);
  std::vector<int> allKinds(kTriangles, 3);
  allKinds.insert(allKinds.end(), mixed.begin(), mixed.end());
  allKinds.insert(allKinds.end(), 3 * kQuads, 4);
  for (const std::vector<int>& corners :
       {std::vector<int>(kTriangles + 2, 3), std::vector<int>(kQuads + 2, 4), mixed, allKinds}) {
    std::vector<MeshNode> nodes = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<std::vector<int32_t>> elements;
    for (int c : corners) elements.push_back(c == 3 ? std::vector<int32_t>{0, 1, 2} : std::vector<int32_t>{0, 1, 2, 3});
    MeshModel model = MakeMesh(nodes, elements);
    const ketmo::MeshBufferCounts counts = ketmo::CountMeshBuffers(model);
    std::vector<uint16_t> indices(size_t(counts.outlineIndices), 0);
    ketmo::FillOutlineArray(model, counts, indices.data());
    ASSERT_GE(counts.outlineBatches.size(), 2u);
    int64_t position = 0, mixedNext = counts.trianglePattern + counts.quadPattern;
    int32_t element = 0;
    for (const ketmo::OutlineBatch& batch : counts.outlineBatches) {
      SCOPED_TRACE(batch.fromElement);
      EXPECT_EQ(batch.fromElement, element);
      EXPECT_EQ(batch.baseVertex, position);
      const auto from = corners.begin() + batch.fromElement, to = corners.begin() + batch.toElement;
      if (std::all_of(from, to, [](int c) { return c == 3; })) {
        EXPECT_TRUE(batch.sharesPattern);
        EXPECT_EQ(batch.firstIndex, 0);
        ASSERT_LE(batch.indexCount, counts.trianglePattern);
      } else if (std::all_of(from, to, [](int c) { return c == 4; })) {
        EXPECT_TRUE(batch.sharesPattern);
        EXPECT_EQ(batch.firstIndex, counts.trianglePattern);
        ASSERT_LE(batch.indexCount, counts.quadPattern);
      } else {
        EXPECT_FALSE(batch.sharesPattern);
        EXPECT_EQ(batch.firstIndex, mixedNext);
        mixedNext += batch.indexCount;
        ASSERT_LE(mixedNext, counts.outlineIndices);
      }
      int64_t i = batch.firstIndex;
      for (; element < batch.toElement; ++element) {
        const bool quad = corners[size_t(element)] == 4;
        const std::vector<int64_t> expected =
            quad ? std::vector<int64_t>{0, 1, 1, 2, 2, 5, 5, 0} : std::vector<int64_t>{0, 1, 1, 2, 2, 0};
        for (int64_t offset : expected) {
          EXPECT_EQ(batch.baseVertex + indices[size_t(i)], position + offset);
          ++i;
        }
        position += quad ? 6 : 3;
      }
      EXPECT_EQ(i - batch.firstIndex, batch.indexCount);
      EXPECT_LE(position - batch.baseVertex, 65536);
    }
    EXPECT_EQ(element, model.elementCount);
    EXPECT_EQ(position, counts.faceVertices);
    EXPECT_EQ(mixedNext, counts.outlineIndices);
    // The first batch is as full as the rule allows: the next element would not fit.
    const ketmo::OutlineBatch& second = counts.outlineBatches[1];
    EXPECT_GT(second.baseVertex + (corners[size_t(second.fromElement)] == 4 ? 6 : 3), 65536);
    FreeMesh(model);
  }
}

TEST_F(ViewTest, ArraysFilledByTheReadDrawTheSamePixelsAndKeepDoingSoThroughModeChanges) {
  TempDir folder;
  const std::string path = folder.File("grid.stl");
  MeshModel grid = WavyGrid(90);
  ASSERT_EQ(WriteStlAscii(path.c_str(), grid), 0);
  FreeMesh(grid);
  auto view = NewView(500, 400);
  view->OnMouseMove(MK_LBUTTON, 100, 100);
  view->OnMouseMove(MK_LBUTTON, 160, 140);
  view->OnButtonUp();
  // Filled for another mode than the view's, the arrays are not used.
  view->SetDisplayModeCommand(Wireframe);
  {
    ketmo::MeshFileRead read(path, CKetmoView::BufferWishFor(FacesOneSidedWire));
    ASSERT_TRUE(view->LoadMeshFile(read));
  }
  EXPECT_FALSE(view->DrawsFromArraysFilledAhead());
  view->SetDisplayModeCommand(FacesOneSidedWire);
  ASSERT_TRUE(view->LoadMeshFile(path));
  EXPECT_TRUE(view->DrawsFromArraysFilledAhead());
  // As loaded, then in every mode in turn: the buffers a mode does not draw
  // keep their contents when the arrays go.
  for (int mode : {-1, int(FacesOneSided), int(FacesTwoSided), int(FacesTwoSidedWire), int(Wireframe),
                   int(FacesOneSidedWire)}) {
    SCOPED_TRACE(mode);
    if (mode >= 0) view->SetDisplayModeCommand(mode);
    const QImage buffers = Draw(*view, [&] { view->DrawScene(); });
    const QImage plain = Draw(*view, [&] { DrawPlainScene(*view); });
    EXPECT_GT(NonBackgroundPixels(plain), 1000);
    EXPECT_EQ(DifferingPixels(buffers, plain), 0);
  }
  EXPECT_FALSE(view->DrawsFromArraysFilledAhead());
}

TEST_F(ViewTest, DrawingAheadOfAMeshLeavesAnEmptyPictureAndNothingToDraw) {
  auto view = NewView(500, 400);
  for (int mode = FacesOneSided; mode <= Wireframe; ++mode) {
    SCOPED_TRACE(mode);
    view->SetDisplayModeCommand(mode);
    view->PrepareDrawing();
    EXPECT_EQ(view->m_model.elementCount, 0);
    const QImage left = Draw(*view, [] {});
    const QImage drawn = Draw(*view, [&] { view->DrawScene(); });
    EXPECT_EQ(NonBackgroundPixels(left), 0);
    EXPECT_EQ(NonBackgroundPixels(drawn), 0);
  }
}

}  // namespace
