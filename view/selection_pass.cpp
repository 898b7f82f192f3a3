// The one-pixel selection pass that finds the elements under the cursor, over
// the named faces of LIST_PICK or over the elements whose screen bounds come
// near the pixel. It works on the current context.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "view/ketmo_view.h"

namespace {

// Shared by all views: only the interface thread runs a pass, one at a time.
// One name per record: four entries each, so 25 hits fit.
GLuint g_selectionBuffer[100];

// A column-major 4 x 4 matrix as OpenGL keeps it.
struct Matrix {
  double m[16];
  static Matrix Read(GLenum which) {
    GLdouble values[16];
    glGetDoublev(which, values);
    Matrix result;
    std::copy(values, values + 16, result.m);
    return result;
  }
  Matrix operator*(const Matrix& b) const {
    Matrix c;
    for (int col = 0; col < 4; ++col) {
      for (int row = 0; row < 4; ++row) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * b.m[col * 4 + k];
        c.m[col * 4 + row] = sum;
      }
    }
    return c;
  }
};

}  // namespace

CKetmoView::SelectionHits CKetmoView::RunSelectionPass(int x, int y, const std::function<void()>& drawNamedFaces) {
  glSelectBuffer(100, g_selectionBuffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushName(~0u);  // a placeholder that every element's name replaces
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  gluPickMatrix(x, viewport[3] - y, 1.0, 1.0, viewport);
  const QSize box = BoxFor(viewport[2], viewport[3]);
  SetOrthoBox(box.width(), box.height());  // ends on the model-view matrix
  glLoadIdentity();
  glTranslated(m_translate[0], m_translate[1], m_translate[2]);
  glMultMatrixf(m_rotation);
  drawNamedFaces();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  const GLint hits = glRenderMode(GL_RENDER);
  glLoadIdentity();
  // An overflowing pass (more than the buffer holds) reports -1 and finds
  // nothing. The records come in the order drawn, ascending element index;
  // the user is asked about the nearest first (the one they see), so they are
  // ordered by their nearest depth, elements at one depth by index.
  SelectionHits result;
  result.overflow = hits < 0;
  struct Hit {
    GLuint nearest;
    GLuint name;
  };
  std::vector<Hit> found;
  for (GLint h = 0, at = 0; h < hits; ++h) {
    const GLuint count = g_selectionBuffer[at];
    for (GLuint n = 0; n < count; ++n) found.push_back({g_selectionBuffer[at + 1], g_selectionBuffer[at + 3 + GLint(n)]});
    at += 3 + GLint(count);
  }
  std::stable_sort(found.begin(), found.end(), [](const Hit& a, const Hit& b) { return a.nearest < b.nearest; });
  for (const Hit& hit : found) result.elements.push_back(hit.name);
  return result;
}

CKetmoView::SelectionHits CKetmoView::SelectElements(int x, int y) {
  return RunSelectionPass(x, y, [this] { glCallList(ListName(LIST_PICK)); });
}

CKetmoView::SelectionHits CKetmoView::PickElements(int x, int y) {
  // The transform from normalised mesh coordinates to window coordinates, as
  // the plain drawing sets it up (the pick matrix only narrows it).
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  const QSize box = BoxFor(viewport[2], viewport[3]);
  SetOrthoBox(box.width(), box.height());
  glLoadIdentity();
  glTranslated(m_translate[0], m_translate[1], m_translate[2]);
  glMultMatrixf(m_rotation);
  const Matrix modelView = Matrix::Read(GL_MODELVIEW_MATRIX);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  const Matrix projection = Matrix::Read(GL_PROJECTION_MATRIX);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  const Matrix toClip = projection * modelView;

  // The pick region is the pixel around (x, h - y); a pixel of margin keeps
  // every element that rounding could bring into it.
  const double px = x, py = viewport[3] - y;
  const double margin = 1.5;
  auto window = [&](const MeshNode& node, double& wx, double& wy) {
    // The node as the faces give it to OpenGL: normalised, in single precision.
    const double v[3] = {double(float(m_scale * node.x + m_offset[0])), double(float(m_scale * node.y + m_offset[1])),
                         double(float(m_scale * node.z + m_offset[2]))};
    const double* t = toClip.m;
    const double cx = t[0] * v[0] + t[4] * v[1] + t[8] * v[2] + t[12];
    const double cy = t[1] * v[0] + t[5] * v[1] + t[9] * v[2] + t[13];
    const double cw = t[3] * v[0] + t[7] * v[1] + t[11] * v[2] + t[15];
    wx = viewport[0] + (cx / cw + 1) * 0.5 * viewport[2];
    wy = viewport[1] + (cy / cw + 1) * 0.5 * viewport[3];
  };
  std::vector<int32_t> near;
  for (int32_t e = 0; e < m_model.elementCount; ++e) {
    const MeshElement& element = m_model.elements[e];
    const int corners = element.cornerCount == 3 ? 3 : 4;
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    bool finite = true;
    for (int c = 0; c < corners; ++c) {
      double wx, wy;
      window(m_model.nodes[element.indices[c]], wx, wy);
      finite = finite && std::isfinite(wx) && std::isfinite(wy);
      minX = std::min(minX, wx);
      maxX = std::max(maxX, wx);
      minY = std::min(minY, wy);
      maxY = std::max(maxY, wy);
    }
    // An element with a coordinate that is not a number is left to OpenGL.
    if (!finite || (minX <= px + margin && maxX >= px - margin && minY <= py + margin && maxY >= py - margin)) {
      near.push_back(e);
    }
  }
  return RunSelectionPass(x, y, [&] {
    for (int32_t e : near) EmitFaceRange(true, e, e + 1);
  });
}
