// The view's OpenGL rendering: render state, normalisation, the frame, and the
// widget's context glue. Every function but the glue works on the current context.
#include <GL/gl.h>

#include <QOpenGLContext>
#include <QWidget>
#include <utility>

#include "view/ketmo_view.h"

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
  const ketmo::Normalization n = Placement();
  m_scale = n.scale;
  for (int i = 0; i < 3; ++i) m_offset[i] = n.offset[i];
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
    DrawFaces();
    glDisable(GL_LIGHTING);
    if (m_displayMode == FacesOneSidedWire || m_displayMode == FacesTwoSidedWire) DrawOutlines();
  } else {
    DrawOutlines();
  }
  DrawCheckOverlay();
  if (m_showHighlight == 1) glCallList(ListName(LIST_PICK));
  glPopMatrix();
}

void CKetmoView::PrepareDrawing() {
  // A view with a mesh has drawn in its state already (or is about to, from
  // arrays its build takes).
  if (!context() || m_model.elementCount > 0 || m_pinnedArrays || m_preparedArrays) return;
  MeshNode nodes[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  MeshElement element{{0, 1, 2, 0}, 3};
  MeshModel one;
  one.nodeCount = one.nodeCapacity = 3;
  one.nodes = nodes;
  one.elementCount = one.elementCapacity = 1;
  one.elements = &element;
  ComputeBounds(one);
  makeCurrent();
  std::swap(m_model, one);
  InitRenderState();
  BuildViewLists();
  SetViewport(ViewWidth(), ViewHeight(), width(), height());
  DrawScene();
  glFlush();
  std::swap(m_model, one);
  BuildViewLists();  // no mesh: nothing of the triangle is left to draw
  // The picture is the empty view's again, should it be shown before the next frame.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  doneCurrent();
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
  // The widgets of one window share their contexts' list names, so each view
  // takes names of its own; they go with the context (or the view).
  m_listBase = glGenLists(kListNames);
  ketmo::GenerateBuffers(m_buffers);
  disconnect(m_contextGoing);
  m_contextGoing = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CKetmoView::ReleaseLists);
  InitRenderState();
  BuildPickList();
  BuildViewLists();
}

void CKetmoView::resizeGL(int width, int height) {
  (void)width;
  (void)height;
  SetViewport(ViewWidth(), ViewHeight(), size().width(), size().height());
}

void CKetmoView::paintGL() {
  // The work area's caption follows the title on every paint.
  if (QWidget* frame = parentWidget()) frame->setWindowTitle(QString::fromStdString(m_title));
  const int w = ViewWidth(), h = ViewHeight();
  if (w <= 0 || h <= 0) return;
  SetViewport(w, h, width(), height());
  DrawScene();
  if (m_model.elementCount > 0) ReportFirstPaint();
}

void CKetmoView::RenewFramebuffer() {
  const QSize shown = size();
  if (!context() || shown.width() < 2) return;
  // A change of size is what makes the framebuffer anew.
  resize(shown.width() - 1, shown.height());
  resize(shown);
}
