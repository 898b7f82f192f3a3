// The view's data, its camera reset and the projection.
#include <GL/gl.h>

#include <cstring>

#include "platform/file_watch.h"
#include "view/ketmo_view.h"
#include "view/mesh_reload.h"
#include "view/pixel_format.h"

CKetmoView::CKetmoView(QWidget* parent) : QOpenGLWidget(parent) {
  setFormat(ViewPixelFormat(QSurfaceFormat::DoubleBuffer));
  setMouseTracking(true);  // moves without a button end a drag
  ResetView();
}

CKetmoView::~CKetmoView() {
  m_reload.reset();
  m_watch.reset();
  StopCrossingSearch();  // it reads the mesh freed below
  // The widget destroys its context after this part of the view is gone.
  disconnect(m_contextGoing);
  ReleaseLists();
  FreeMesh(m_model);
}

void CKetmoView::ResetView() {
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(m_rotation, kIdentity, sizeof m_rotation);
  m_translate[0] = m_translate[1] = m_translate[2] = 0.0;
  m_zoom = 100.0;
  m_dragMode = DragNone;
}

int CKetmoView::ViewWidth() const { return int(width() * devicePixelRatioF() + 0.5); }
int CKetmoView::ViewHeight() const { return int(height() * devicePixelRatioF() + 0.5); }

QSize CKetmoView::BoxFor(int width, int height) const {
  // Rounding undoes ViewWidth's rounding for every ratio of 1 or more.
  const double ratio = devicePixelRatioF();
  return {int(width / ratio + 0.5), int(height / ratio + 0.5)};
}

void CKetmoView::SetViewport(int width, int height) { SetViewport(width, height, width, height); }

void CKetmoView::SetViewport(int width, int height, int boxWidth, int boxHeight) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  SetOrthoBox(boxWidth, boxHeight);
}

void CKetmoView::SetOrthoBox(int width, int height) {
  // An empty view has no box; the projection is left as it is and nothing divides by zero.
  if (width > 0 && height > 0) {
    const float k = float(m_zoom * 7.0);
    if (width <= height) {
      const float s = float(width) / k;
      const float half = float(height) * s / float(width);
      glOrtho(-s, s, -half, half, -7.0, 7.0);
    } else {
      const float s = float(height) / k;
      const float half = float(width) * s / float(height);
      glOrtho(-half, half, -s, s, -7.0, 7.0);
    }
  }
  glMatrixMode(GL_MODELVIEW);
}

void CKetmoView::SetMesh(MeshModel& model) {
  AdoptMesh(model);
  ShowNewMesh();
}

void CKetmoView::AdoptMesh(MeshModel& model) {
  StopCrossingSearch();
  m_history.Clear();  // the steps belong to the mesh they changed
  m_preparedArrays.reset();
  FreeMesh(m_model);
  m_model = model;
  model = MeshModel{};
}

void CKetmoView::ShowNewMesh() {
  if (m_model.nodeCount > 0) ComputeBounds(m_model);
  FollowMeshChange();
  if (!context()) {
    update();  // not shown yet: the first paint builds everything
    return;
  }
  makeCurrent();
  BuildPickList();
  doneCurrent();
  Redraw(true);
}
