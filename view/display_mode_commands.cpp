// The five display-mode commands and the rule shared by the commands that
// need a mesh.
#include "view/ketmo_view.h"

void CKetmoView::SetDisplayModeCommand(int32_t mode) {
  if (mode < FacesOneSided || mode > Wireframe) return;
  m_displayMode = mode;
  Redraw(true);
  NotifyStateChanged();
}

CommandState CKetmoView::OnUpdateNeedsMesh() const { return {m_model.elementCount > 0, false}; }

CommandState CKetmoView::DisplayModeState(int32_t mode) const {
  return {m_model.elementCount > 0, m_displayMode == mode};
}
