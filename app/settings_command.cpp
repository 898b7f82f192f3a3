// The view's Settings command. It belongs to the view but shows the shell's
// dialog, so it is built with the shell (view/ does not depend on app/).
#include "app/settings_dialog.h"
#include "view/ketmo_view.h"

void CKetmoView::OnSettings() {
  CSettingsDialog dialog;
  dialog.m_displayModeIndex = m_displayMode;
  dialog.m_faceColorIndex = m_faceColor;
  dialog.m_wireColorIndex = m_wireColor;
  dialog.m_backColorIndex = m_backColor;
  if (dialog.DoModal() != ketmo::IDOK) return;
  // Drop-down lists cannot lose their selection, so the values are valid
  // indices; a value out of range would still be refused here.
  if (dialog.m_displayModeIndex < 0 || dialog.m_displayModeIndex > Wireframe) return;
  for (int32_t index : {dialog.m_faceColorIndex, dialog.m_wireColorIndex, dialog.m_backColorIndex}) {
    if (index < 0 || index > 8) return;
  }
  m_displayMode = dialog.m_displayModeIndex;
  m_faceColor = dialog.m_faceColorIndex;
  m_wireColor = dialog.m_wireColorIndex;
  m_backColor = dialog.m_backColorIndex;
  Redraw(true);
  NotifyStateChanged();
}
