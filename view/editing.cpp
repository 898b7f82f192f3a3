// Element picking and editing: the flip and delete modes, the pick of a left
// click, the confirm loop and the two changes of the mesh.
#include <GL/gl.h>

#include <QMouseEvent>
#include <vector>

#include "platform/desktop_services.h"
#include "res/strings.h"
#include "view/ketmo_view.h"

// Choosing the active mode again switches it off; choosing it while deleting replaces that mode.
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
  // The pick works in the viewport's framebuffer pixels.
  const QPointF at = event->position() * devicePixelRatioF();
  // At a pixel ratio of 1.5, a click at (100, 50) picks at (150, 75).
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

// Goes through the candidates one by one: highlight, ask if there are several, change, then clear
// the highlight. Each change is its own history step, so each is undone separately.
void CKetmoView::ConfirmPicked(int count, const uint32_t* picked) {
  if (m_model.elementCount <= 0 || count <= 0) return;
  const char* question = m_editMode == EditFlip ? ketmo::text::kFlipQuestion : ketmo::text::kDeleteQuestion;
  const int32_t mode = m_editMode;
  // A copy of its own, because deletions renumber the candidates still to come.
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
    // Made current again after the redraw and the question, since the changes below rebuild lists
    // and buffers in this context.
    makeCurrent();
    if (change && mode == EditFlip) {
      FlipElement(e);
      m_history.Record(EditHistory::Step::One(EditHistory::Step::Flip, e, m_model.elements[e]));
    }
    if (change && mode == EditDelete) {
      // Recorded before the deletion, which overwrites this place with the following elements;
      // undo needs the element as it was.
      m_history.Record(EditHistory::Step::One(EditHistory::Step::Delete, e, m_model.elements[e]));
      DeleteElement(e);
      // Later candidates keep naming the same elements.
      for (int j = k + 1; j < count; ++j) {
        // With candidates 4, 7 and 9, deleting 4 turns the others into 6 and 8.
        if (indices[size_t(j)] > uint32_t(e)) --indices[size_t(j)];
      }
    }
    // Empties the pick list, so the outline of this candidate does not linger.
    BuildPickList();
    doneCurrent();
    m_showHighlight = 0;
    Redraw(false);
  }
  NotifyStateChanged();
}

// The view's context must be current, as BuildViewLists works on it. The search is stopped first
// because its worker reads the element array being changed.
void CKetmoView::FlipElement(int32_t element) {
  StopCrossingSearch();
  FlipCorners(m_model.elements[element]);
  BuildViewLists();
  FollowMeshChange();
}

void CKetmoView::DeleteElement(int32_t element) {
  StopCrossingSearch();
  RemoveElement(m_model, element);
  UpdateStatusCounts();
  BuildViewLists();
  FollowMeshChange();
}

bool CKetmoView::UndoEdit() { return ApplyHistory(&EditHistory::Undo); }

bool CKetmoView::RedoEdit() { return ApplyHistory(&EditHistory::Redo); }

// Runs Undo or Redo, passed as a member pointer, with the search stopped, as both write to the
// array it reads.
bool CKetmoView::ApplyHistory(bool (EditHistory::*step)(MeshModel&)) {
  StopCrossingSearch();
  if (!(m_history.*step)(m_model)) {
    // Nothing changed, so the check's other counts still hold and only an interrupted search has
    // to start again.
    ResumeCrossingSearch();
    return false;
  }
  // Counts, lists and picture follow, as after the edit itself.
  ShowEditedMesh();
  return true;
}

// Without a context there are no lists to rebuild, but the counts, the mesh check and the command
// states are still brought up to date.
void CKetmoView::ShowEditedMesh() {
  UpdateStatusCounts();
  if (context()) {
    makeCurrent();
    BuildViewLists();
    BuildPickList();
    doneCurrent();
  }
  FollowMeshChange();
  Redraw(false);
  NotifyStateChanged();
}
