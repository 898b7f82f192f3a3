// The view's OpenGL rendering: render state, normalisation, display lists and
// the frame. Every function here works on the current context.
#include <GL/gl.h>

#include "view/ketmo_view.h"

namespace {

// Passes a node to OpenGL at its normalised place: computed in double
// precision, given in single precision.
struct NormalisedVertex {
  double scale;
  const double* offset;
  void operator()(const MeshNode& p) const {
    glVertex3f(float(scale * p.x + offset[0]), float(scale * p.y + offset[1]), float(scale * p.z + offset[2]));
  }
};

// Above this many elements the outlines are compiled on a second thread.
constexpr int32_t kParallelListElements = 100000;

// Readers give three or four corners; anything but three is a quadrilateral.
int Corners(const MeshElement& element) { return element.cornerCount == 3 ? 3 : 4; }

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
  const NormalisedVertex vertex{m_scale, m_offset};
  const MeshNode* nodes = m_model.nodes;
  // A quadrilateral is split along c0-c2; each half has its own facet normal.
  // Selection needs no normals.
  auto triangle = [&](const MeshElement& element, int a, int b, int c) {
    const MeshNode& p0 = nodes[element.indices[a]];
    const MeshNode& p1 = nodes[element.indices[b]];
    const MeshNode& p2 = nodes[element.indices[c]];
    if (!select) {
      const Vector3 n = FacetNormal(p0, p1, p2);
      glNormal3f(float(n.x), float(n.y), float(n.z));
    }
    vertex(p0);
    vertex(p1);
    vertex(p2);
  };
  // Rendered faces are one run of separate triangles: the same pixels as a
  // begin/end pair per triangle at a fraction of the compile time. Selected
  // faces need a name per element, and a name cannot change inside a run.
  if (!select) glBegin(GL_TRIANGLES);
  for (int32_t e = 0; e < m_model.elementCount; ++e) {
    const MeshElement& element = m_model.elements[e];
    if (select) {
      glLoadName(GLuint(e));
      glBegin(GL_TRIANGLES);
    }
    triangle(element, 0, 1, 2);
    if (Corners(element) == 4) triangle(element, 0, 2, 3);
    if (select) glEnd();
  }
  if (!select) glEnd();
}

void CKetmoView::EmitEdges() {
  Color(m_wireColor);
  glLineWidth(1.0f);
  // Every closed outline as separate segments in one run: the same pixels as
  // a strip per element.
  const NormalisedVertex vertex{m_scale, m_offset};
  glBegin(GL_LINES);
  for (int32_t e = 0; e < m_model.elementCount; ++e) {
    const MeshElement& element = m_model.elements[e];
    const int corners = Corners(element);
    for (int c = 0; c < corners; ++c) {
      vertex(m_model.nodes[element.indices[c]]);
      vertex(m_model.nodes[element.indices[(c + 1) % corners]]);
    }
  }
  glEnd();
}

void CKetmoView::EmitHighlight(int32_t element) {
  glColor3f(1.0f, 0.0f, 0.0f);
  glLineWidth(3.0f);
  const MeshElement& e = m_model.elements[element];
  const NormalisedVertex vertex{m_scale, m_offset};
  const int corners = Corners(e);
  glBegin(GL_LINE_STRIP);
  for (int c = 0; c <= corners; ++c) vertex(m_model.nodes[e.indices[c % corners]]);
  glEnd();
}

void CKetmoView::BuildViewLists() {
  if (m_model.elementCount <= 0) {
    for (unsigned list : {LIST_BOX, LIST_FACES, LIST_EDGES}) {
      glNewList(ListName(list), GL_COMPILE);
      glEndList();
    }
    return;
  }
  ComputeNormalization();
  glNewList(ListName(LIST_BOX), GL_COMPILE);
  EmitBoundingBox();
  glEndList();
  const bool faces = m_displayMode >= FacesOneSided && m_displayMode <= FacesTwoSidedWire;
  const bool edges =
      m_displayMode == FacesOneSidedWire || m_displayMode == FacesTwoSidedWire || m_displayMode == Wireframe;
  // A list's old content is dropped before the new one is compiled, so that a
  // large mesh's lists are never held twice.
  for (unsigned list : {LIST_FACES, LIST_EDGES}) {
    if (list == LIST_FACES ? !faces : !edges) continue;
    glNewList(ListName(list), GL_COMPILE);
    glEndList();
  }
  auto compileEdges = [this] {
    glNewList(ListName(LIST_EDGES), GL_COMPILE);
    EmitEdges();
    glEndList();
  };
  // Compiling a list is bound to one core; with both lists of a large mesh to
  // build, the outlines are compiled on the other core meanwhile.
  const bool edgesElsewhere =
      faces && edges && m_model.elementCount > kParallelListElements && m_listCompiler.Start(compileEdges);
  if (faces) {
    glNewList(ListName(LIST_FACES), GL_COMPILE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    EmitFaces(false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEndList();
  }
  if (edgesElsewhere ? !m_listCompiler.Wait() : edges) compileEdges();
}

void CKetmoView::BuildPickList() {
  if (m_model.elementCount > 0) ComputeNormalization();
  // The named faces take longer to compile than everything the picture needs,
  // and only a pick reads them. Outside the edit modes they are compiled when
  // a pick first asks for them; until then the list is empty, so an old mesh's
  // names do not stay in memory.
  m_pickListPending = true;
  if (m_editMode != EditNone) {
    EnsurePickList();
    return;
  }
  glNewList(ListName(LIST_PICK), GL_COMPILE);
  glEndList();
}

void CKetmoView::EnsurePickList() {
  if (!m_pickListPending) return;
  m_pickListPending = false;
  glNewList(ListName(LIST_PICK), GL_COMPILE);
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
    glCallList(ListName(LIST_BOX));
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
    glCallList(ListName(LIST_FACES));
    glDisable(GL_LIGHTING);
    if (m_displayMode == FacesOneSidedWire || m_displayMode == FacesTwoSidedWire) glCallList(ListName(LIST_EDGES));
  } else {
    glCallList(ListName(LIST_EDGES));
  }
  if (m_showHighlight == 1) glCallList(ListName(LIST_PICK));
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

unsigned CKetmoView::ListName(unsigned list) const {
  if (m_listBase == 0) return list;
  switch (list) {
    case LIST_BOX: return m_listBase;
    case LIST_FACES: return m_listBase + 1;
    case LIST_EDGES: return m_listBase + 2;
    case LIST_PICK: return m_listBase + 3;
    default: return list;
  }
}

void CKetmoView::ReleaseLists() {
  if (m_listBase == 0 || !context()) return;
  m_listCompiler.Wait();
  makeCurrent();
  glDeleteLists(m_listBase, 4);
  doneCurrent();
  m_listBase = 0;
}

void CKetmoView::initializeGL() {
  // The widgets of one window share their contexts' list names, so each view
  // takes four names of its own; they go with the context (or the view).
  m_listBase = glGenLists(4);
  connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CKetmoView::ReleaseLists, Qt::UniqueConnection);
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
