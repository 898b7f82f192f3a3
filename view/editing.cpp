// Element picking and editing: the flip and delete modes, the pick of a left
// click, the confirm loop and the two changes of the mesh.
#include <GL/gl.h>

#include <QMouseEvent>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/desktop_services.h"
#include "res/strings.h"
#include "view/ketmo_view.h"

void CKetmoView::OnElementFlip() {
  m_editMode = m_editMode == EditFlip ? EditNone : EditFlip;
  NotifyStateChanged();
}

void CKetmoView::OnElementDelete() {
  m_editMode = m_editMode == EditDelete ? EditNone : EditDelete;
  NotifyStateChanged();
}

CommandState CKetmoView::EditModeState(int32_t mode) const {
  return {m_model.elementCount > 0, m_editMode == mode};
}

void CKetmoView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF at = event->position() * devicePixelRatioF();
  OnLButtonDown(int(at.x()), int(at.y()));
}

void CKetmoView::OnLButtonDown(int x, int y) {
  if (m_editMode == EditNone || !context()) return;
  makeCurrent();
  const SelectionHits hits = PickElements(x, y);
  doneCurrent();
  if (hits.overflow) {
    ketmo::Desktop().ShowMessage(this, ketmo::text::kTooManyPicked, ketmo::MessageIcon::Warning,
                                 ketmo::MessageButtons::Ok);
    return;
  }
  ConfirmPicked(int(hits.elements.size()), hits.elements.data());
}

void CKetmoView::ConfirmPicked(int count, const uint32_t* picked) {
  if (m_model.elementCount <= 0 || count <= 0) return;
  const char* question = m_editMode == EditFlip ? ketmo::text::kFlipQuestion : ketmo::text::kDeleteQuestion;
  const int32_t mode = m_editMode;
  std::vector<uint32_t> indices(picked, picked + count);
  makeCurrent();
  ComputeNormalization();  // the outline matches the drawn mesh
  doneCurrent();
  for (int k = 0; k < count; ++k) {
    const int32_t e = int32_t(indices[size_t(k)]);
    if (e < 0 || e >= m_model.elementCount) continue;
    makeCurrent();
    glNewList(ListName(LIST_PICK), GL_COMPILE);
    EmitHighlight(e);
    glEndList();
    doneCurrent();
    m_showHighlight = 1;
    Redraw(false);

    // Several candidates: each is shown and asked about; a single one is changed at once.
    bool change = true;
    if (count >= 2) {
      change = ketmo::Desktop().ShowMessage(this, question, ketmo::MessageIcon::Warning,
                                            ketmo::MessageButtons::YesNo) == ketmo::MessageAnswer::Yes;
    }
    makeCurrent();
    if (change && mode == EditFlip) FlipElement(e);
    if (change && mode == EditDelete) {
      DeleteElement(e);
      // Later candidates keep naming the same elements.
      for (int j = k + 1; j < count; ++j) {
        if (indices[size_t(j)] > uint32_t(e)) --indices[size_t(j)];
      }
    }
    BuildPickList();
    doneCurrent();
    m_showHighlight = 0;
    Redraw(false);
  }
  NotifyStateChanged();
}

void CKetmoView::FlipElement(int32_t element) {
  MeshElement& e = m_model.elements[element];
  std::swap(e.indices[1], e.indices[2]);
  if (e.cornerCount == 4) std::swap(e.indices[0], e.indices[3]);
  BuildViewLists();
}

void CKetmoView::DeleteElement(int32_t element) {
  // The storage, the nodes and the bounds stay; the later elements move down.
  MeshElement* elements = m_model.elements;
  std::memmove(elements + element, elements + element + 1,
               size_t(m_model.elementCount - element - 1) * sizeof(MeshElement));
  --m_model.elementCount;
  UpdateStatusCounts();
  BuildViewLists();
}
