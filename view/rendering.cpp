// The view's OpenGL rendering: render state, normalisation, display lists and
// the frame. Every function here works on the current context.
#include <GL/gl.h>

#include <thread>
#include <vector>

#include "view/ketmo_view.h"

namespace {

// Positions and facet normals of every triangle, ready for glDrawArrays: one
// run for the whole mesh gives the same pixels as a begin/end pair per
// triangle at a fraction of the cost. Quadrilaterals are split along c0-c2.
struct TriangleArrays {
  std::vector<float> positions;    // 9 floats per triangle
  std::vector<float> normals;      // 9 floats per triangle, the facet normal three times
  std::vector<int32_t> firstTriangle;  // per element, plus one past the end
};

TriangleArrays PrepareTriangles(const MeshModel& model, double scale, const double offset[3]) {
  TriangleArrays arrays;
  const int32_t elements = model.elementCount;
  arrays.firstTriangle.resize(size_t(elements) + 1);
  int32_t triangles = 0;
  for (int32_t e = 0; e < elements; ++e) {
    arrays.firstTriangle[size_t(e)] = triangles;
    triangles += model.elements[e].cornerCount == 3 ? 1 : 2;
  }
  arrays.firstTriangle[size_t(elements)] = triangles;
  arrays.positions.resize(size_t(triangles) * 9);
  arrays.normals.resize(size_t(triangles) * 9);

  auto fill = [&](int32_t from, int32_t to) {
    for (int32_t e = from; e < to; ++e) {
      const MeshElement& element = model.elements[e];
      float* position = &arrays.positions[size_t(arrays.firstTriangle[size_t(e)]) * 9];
      float* normal = &arrays.normals[size_t(arrays.firstTriangle[size_t(e)]) * 9];
      auto triangle = [&](int a, int b, int c) {
        const MeshNode& p0 = model.nodes[element.indices[a]];
        const MeshNode& p1 = model.nodes[element.indices[b]];
        const MeshNode& p2 = model.nodes[element.indices[c]];
        const Vector3 n = FacetNormal(p0, p1, p2);
        for (const MeshNode* p : {&p0, &p1, &p2}) {
          *position++ = float(scale * p->x + offset[0]);
          *position++ = float(scale * p->y + offset[1]);
          *position++ = float(scale * p->z + offset[2]);
          *normal++ = float(n.x);
          *normal++ = float(n.y);
          *normal++ = float(n.z);
        }
      };
      triangle(0, 1, 2);
      if (element.cornerCount != 3) triangle(0, 2, 3);
    }
  };
  // Both cores fill their half of a large mesh.
  if (elements > 100000) {
    std::thread helper(fill, elements / 2, elements);
    fill(0, elements / 2);
    helper.join();
  } else {
    fill(0, elements);
  }
  return arrays;
}

void DrawTriangleArrays(const TriangleArrays& arrays, int32_t firstTriangle, int32_t count) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, arrays.positions.data());
  glNormalPointer(GL_FLOAT, 0, arrays.normals.data());
  glDrawArrays(GL_TRIANGLES, firstTriangle * 3, count * 3);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void Color(int32_t index) {
  const PaletteColor& c = kPalette[index];
  glColor3f(c.red, c.green, c.blue);
}

}  // namespace

void CKetmoView::InitRenderState() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const GLfloat diffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  // Given while the model-view matrix is the identity: the light stays with the eye.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const GLfloat position[4] = {0.0f, 10.0f, 50.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  const GLfloat shininess = 30.0f;
  glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &shininess);
  const PaletteColor& back = kPalette[m_backColor];
  glClearColor(back.red, back.green, back.blue, 1.0f);
  glEnable(GL_AUTO_NORMAL);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void CKetmoView::ComputeNormalization() {
  const MeshModel& m = m_model;
  const double hi = std::max({m.maxX, m.maxY, m.maxZ});
  const double lo = std::min({m.minX, m.minY, m.minZ});
  // A mesh of one point (all nodes equal) has no span; it is drawn unscaled.
  m_scale = (hi - lo) > 0 ? 1.0 / (hi - lo) : 1.0;
  m_offset[0] = -(((m.maxX - m.minX) * 0.5 + m.minX) * m_scale);
  m_offset[1] = -(((m.maxY - m.minY) * 0.5 + m.minY) * m_scale);
  m_offset[2] = -(((m.maxZ - m.minZ) * 0.5 + m.minZ) * m_scale);
}

void CKetmoView::EmitBoundingBox() {
  Color(m_wireColor);
  glLineWidth(1.0f);
  const float x0 = float(m_scale * m_model.minX + m_offset[0]), x1 = float(m_scale * m_model.maxX + m_offset[0]);
  const float y0 = float(m_scale * m_model.minY + m_offset[1]), y1 = float(m_scale * m_model.maxY + m_offset[1]);
  const float z0 = float(m_scale * m_model.minZ + m_offset[2]), z1 = float(m_scale * m_model.maxZ + m_offset[2]);
  for (float z : {z0, z1}) {
    glBegin(GL_LINE_STRIP);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glVertex3f(x0, y0, z);
    glEnd();
  }
  for (float x : {x0, x1}) {
    for (float y : {y0, y1}) {
      glBegin(GL_LINE_STRIP);
      glVertex3f(x, y, z0);
      glVertex3f(x, y, z1);
      glEnd();
    }
  }
}

void CKetmoView::EmitFaces(bool select) {
  const TriangleArrays arrays = PrepareTriangles(m_model, m_scale, m_offset);
  if (!select) {
    DrawTriangleArrays(arrays, 0, arrays.firstTriangle.back());
    return;
  }
  for (int32_t e = 0; e < m_model.elementCount; ++e) {
    glLoadName(GLuint(e));
    DrawTriangleArrays(arrays, arrays.firstTriangle[size_t(e)],
                       arrays.firstTriangle[size_t(e) + 1] - arrays.firstTriangle[size_t(e)]);
  }
}

void CKetmoView::EmitEdges() {
  Color(m_wireColor);
  glLineWidth(1.0f);
  // Every closed outline as line segments in one run.
  std::vector<float> segments;
  segments.reserve(size_t(m_model.elementCount) * 24);
  for (int32_t e = 0; e < m_model.elementCount; ++e) {
    const MeshElement& element = m_model.elements[e];
    const int corners = element.cornerCount == 3 ? 3 : 4;
    for (int c = 0; c < corners; ++c) {
      for (int end : {c, (c + 1) % corners}) {
        const MeshNode& p = m_model.nodes[element.indices[end]];
        segments.push_back(float(m_scale * p.x + m_offset[0]));
        segments.push_back(float(m_scale * p.y + m_offset[1]));
        segments.push_back(float(m_scale * p.z + m_offset[2]));
      }
    }
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, segments.data());
  glDrawArrays(GL_LINES, 0, GLsizei(segments.size() / 3));
  glDisableClientState(GL_VERTEX_ARRAY);
}

void CKetmoView::EmitHighlight(int32_t element) {
  glColor3f(1.0f, 0.0f, 0.0f);
  glLineWidth(3.0f);
  const MeshElement& e = m_model.elements[element];
  glBegin(GL_LINE_STRIP);
  for (int c = 0; c <= e.cornerCount; ++c) {
    const MeshNode& p = m_model.nodes[e.indices[c % e.cornerCount]];
    glVertex3f(float(m_scale * p.x + m_offset[0]), float(m_scale * p.y + m_offset[1]), float(m_scale * p.z + m_offset[2]));
  }
  glEnd();
}

void CKetmoView::BuildViewLists() {
  if (m_model.elementCount <= 0) {
    for (GLuint list : {LIST_BOX, LIST_FACES, LIST_EDGES}) {
      glNewList(list, GL_COMPILE);
      glEndList();
    }
    return;
  }
  ComputeNormalization();
  glNewList(LIST_BOX, GL_COMPILE);
  EmitBoundingBox();
  glEndList();
  if (m_displayMode >= FacesOneSided && m_displayMode <= FacesTwoSidedWire) {
    glNewList(LIST_FACES, GL_COMPILE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    EmitFaces(false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEndList();
  }
  if (m_displayMode == FacesOneSidedWire || m_displayMode == FacesTwoSidedWire || m_displayMode == Wireframe) {
    glNewList(LIST_EDGES, GL_COMPILE);
    EmitEdges();
    glEndList();
  }
}

void CKetmoView::BuildPickList() {
  glNewList(LIST_PICK, GL_COMPILE);
  if (m_model.elementCount > 0) {
    ComputeNormalization();
    EmitFaces(true);
  }
  glEndList();
}

void CKetmoView::DrawScene() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  glTranslated(m_translate[0], m_translate[1], m_translate[2]);
  glMultMatrixf(m_rotation);
  if (m_dragMode != DragNone && m_model.elementCount > kLargeModelElements) {
    glCallList(LIST_BOX);
    glPopMatrix();
    return;
  }
  if (m_displayMode >= FacesOneSided && m_displayMode <= FacesTwoSidedWire) {
    const PaletteColor& face = kPalette[m_faceColor];
    const GLfloat diffuse[4] = {face.red, face.green, face.blue, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    if (m_displayMode == FacesTwoSided || m_displayMode == FacesTwoSidedWire) {
      glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
      glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    } else {
      glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
      glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    }
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glCallList(LIST_FACES);
    glDisable(GL_LIGHTING);
    if (m_displayMode == FacesOneSidedWire || m_displayMode == FacesTwoSidedWire) glCallList(LIST_EDGES);
  } else {
    glCallList(LIST_EDGES);
  }
  if (m_showHighlight == 1) glCallList(LIST_PICK);
  glPopMatrix();
}

void CKetmoView::Redraw(bool rebuild) {
  if (!context()) {
    update();  // not shown yet: the first paint builds everything
    return;
  }
  makeCurrent();
  if (rebuild) {
    InitRenderState();
    BuildViewLists();
  }
  doneCurrent();
  update();
}

void CKetmoView::initializeGL() {
  InitRenderState();
  BuildPickList();
  BuildViewLists();
}

void CKetmoView::resizeGL(int width, int height) {
  (void)width;
  (void)height;
  SetViewport(ViewWidth(), ViewHeight());
}

void CKetmoView::paintGL() {
  const int w = ViewWidth(), h = ViewHeight();
  if (w <= 0 || h <= 0) return;
  SetViewport(w, h);
  DrawScene();
}
