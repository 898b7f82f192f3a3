// Mouse navigation: the drag state machine, the rotate, zoom and pan steps,
// the button releases and the reset command.
#include <GL/gl.h>

#include <QMouseEvent>

#include "view/ketmo_view.h"

uint32_t CKetmoView::KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  uint32_t state = 0;
  if (buttons & Qt::LeftButton) state |= MK_LBUTTON;
  if (buttons & Qt::RightButton) state |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) state |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) state |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) state |= MK_CONTROL;
  return state;
}

void CKetmoView::OnMouseMove(uint32_t keyState, int x, int y) {
  if (keyState == MK_LBUTTON) {
    if (m_dragMode == DragNone) {
      m_dragMode = DragRotate;
      m_lastX = x;
      m_lastY = y;
    }
  } else if (keyState == MK_MBUTTON) {
    if (m_dragMode == DragNone) {
      m_dragStart[0] = m_zoom;
      m_dragMode = DragZoom;
      m_lastX = x;
      m_lastY = y;
    }
  } else if (keyState == MK_RBUTTON) {
    if (m_dragMode == DragNone) {
      m_dragStart[0] = m_translate[0];
      m_dragStart[1] = m_translate[1];
      m_dragMode = DragPan;
      m_lastX = x;
      m_lastY = y;
    }
  } else {
    // Two buttons, a modifier or no button: a drag in progress ends here.
    if (m_dragMode != DragNone) {
      m_dragMode = DragNone;
      Redraw(false);
    }
    return;
  }

  // A drag keeps its kind until it ends, whichever single button is reported.
  switch (m_dragMode) {
    case DragRotate:
      RotateStep(x, y);
      break;
    case DragZoom: {
      const double d = double(m_lastY - y) - double(m_lastX - x);
      m_zoom = m_dragStart[0] * (d * 0.0033333333333333335 + 1);
      if (!(m_zoom >= 1.0)) m_zoom = 1.0;  // also catches a zoom that is not a number
      break;
    }
    case DragPan:
      m_translate[0] = m_dragStart[0] - (double(m_lastX - x) * 0.3333333333333333) / m_zoom;
      m_translate[1] = (double(m_lastY - y) * 0.3333333333333333) / m_zoom + m_dragStart[1];
      break;
    default:
      break;
  }
  Redraw(false);
}

void CKetmoView::RotateStep(int x, int y) {
  const int dx = x - m_lastX;
  const int dy = y - m_lastY;
  // The matrix calls land in this view's own context.
  if (context()) makeCurrent();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotated(dy, 1, 0, 0);
  glRotated(dx, 0, 1, 0);
  glMultMatrixf(m_rotation);
  glGetFloatv(GL_MODELVIEW_MATRIX, m_rotation);
  glLoadIdentity();
  if (context()) doneCurrent();
  m_lastX = x;
  m_lastY = y;
}

void CKetmoView::OnButtonUp() {
  m_dragMode = DragNone;
  Redraw(false);
}

void CKetmoView::OnViewReset() {
  ResetView();
  // A mesh read again may stand where the one before it stood: now it is
  // placed on its own.
  const bool placedAnew = m_heldPlacement.has_value();
  m_heldPlacement.reset();
  Redraw(placedAnew);
  update();
}

void CKetmoView::mouseMoveEvent(QMouseEvent* event) {
  // Logical pixels: a drag moves the mesh as far on a scaled screen as on any other.
  const QPointF at = event->position();
  OnMouseMove(KeyState(event->buttons(), event->modifiers()), int(at.x()), int(at.y()));
}

void CKetmoView::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button's release has no handler: a zoom drag ends at the next move.
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) OnButtonUp();
}
