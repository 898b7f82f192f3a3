// The one-pixel selection pass over LIST_PICK that finds the elements under
// the cursor. It works on the current context.
#include <GL/gl.h>
#include <GL/glu.h>

#include "view/ketmo_view.h"

namespace {

// Shared by all views: only the interface thread runs a pass, one at a time.
GLuint g_selectionBuffer[100];

}  // namespace

std::vector<uint32_t> CKetmoView::SelectElements(int x, int y) {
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
  SetOrthoBox(ViewWidth(), ViewHeight());  // ends on the model-view matrix
  glLoadIdentity();
  glTranslated(m_translate[0], m_translate[1], m_translate[2]);
  glMultMatrixf(m_rotation);
  glCallList(ListName(LIST_PICK));
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  const GLint hits = glRenderMode(GL_RENDER);
  glLoadIdentity();
  // Records in the order drawn, which is ascending element index; an
  // overflowing pass (more than the buffer holds) reports -1 and finds nothing.
  std::vector<uint32_t> names;
  for (GLint h = 0, at = 0; h < hits; ++h) {
    const GLuint count = g_selectionBuffer[at];
    names.insert(names.end(), g_selectionBuffer + at + 3, g_selectionBuffer + at + 3 + count);
    at += 3 + GLint(count);
  }
  return names;
}
