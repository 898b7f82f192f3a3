// Command routing and the update pass: a command goes to the active view
// first, then to the active document, the main frame and the application; a
// command that nobody on that path handles is disabled.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <algorithm>
#include <vector>

#include "app/child_frame.h"
#include "app/ketmo_app.h"
#include "app/ketmo_doc.h"
#include "app/main_frame.h"
#include "platform/status_bar.h"
#include "res/commands.h"
#include "view/ketmo_view.h"

CommandState CMainFrame::QueryCommand(int id, bool* handled) const {
  CommandState state{false, false};
  bool found = false;
  if (CKetmoView* view = ActiveView()) found = view->UpdateCommand(id, state);
  if (!found && ActiveChild() && id == ID_FILE_CLOSE) {
    state = {true, false};
    found = true;
  }
  if (!found) found = UpdateFrameCommand(id, state);
  if (!found) found = m_app->UpdateCommand(id, state);
  if (!found) state = {false, false};
  if (handled) *handled = found;
  return state;
}

void CMainFrame::RunCommand(int id) {
  bool handled = false;
  const CommandState state = QueryCommand(id, &handled);
  if (handled && state.enabled) {
    CChildFrame* child = ActiveChild();
    if (CKetmoView* view = ActiveView(); view && view->RunCommand(id)) {
    } else if (child && id == ID_FILE_CLOSE) {
      child->Document()->OnFileClose();
    } else if (!RunFrameCommand(id)) {
      m_app->RunCommand(id);
    }
  }
  UpdateCommandUI();
}

void CMainFrame::UpdateCommandUI() {
  if (m_destroying) return;
  for (const auto& [id, action] : m_actions) {
    const CommandState state = QueryCommand(id);
    action->setEnabled(state.enabled);
    if (action->isCheckable()) action->setChecked(state.checked);
  }
}

bool CMainFrame::UpdateFrameCommand(int id, CommandState& state) const {
  const bool workArea = ActiveChild() != nullptr;
  switch (id) {
    case ID_VIEW_TOOLBAR:
      state = {true, !m_toolBar->isHidden()};
      return true;
    case ID_VIEW_STATUS_BAR:
      state = {true, !m_statusBar->isHidden()};
      return true;
    case ID_WINDOW_NEW:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_ARRANGE:
      if (!workArea) return false;
      state = {true, false};
      return true;
    default:
      return false;
  }
}

bool CMainFrame::RunFrameCommand(int id) {
  switch (id) {
    case ID_VIEW_TOOLBAR:
      m_toolBar->setVisible(m_toolBar->isHidden());
      return true;
    case ID_VIEW_STATUS_BAR:
      m_statusBar->setVisible(m_statusBar->isHidden());
      return true;
    case ID_WINDOW_NEW:
      m_app->OnWindowNew();
      return true;
    case ID_WINDOW_CASCADE:
      CascadeWindows();
      return true;
    case ID_WINDOW_TILE_HORZ:
      m_mdiArea->tileSubWindows();
      return true;
    case ID_WINDOW_ARRANGE:
      ArrangeIcons();
      return true;
    default:
      return false;
  }
}

void CMainFrame::CascadeWindows() {
  // The toolkit's own cascade gives work areas that were maximised their
  // minimum size; here they overlap down and to the right, the active one in
  // front, each large enough to work in.
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::StackingOrder)) {
    if (!window->isMinimized()) windows.push_back(window);
  }
  if (windows.empty()) return;
  const QSize area = m_mdiArea->viewport()->size();
  const int step = ketmo::CascadeStep(windows.front());
  const int n = int(windows.size());
  const QSize size(std::max(area.width() * 2 / 3, area.width() - (n - 1) * step),
                   std::max(area.height() * 2 / 3, area.height() - (n - 1) * step));
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* window = windows[size_t(i)];
    window->showNormal();
    window->setGeometry(QRect(ketmo::CascadePlace(area, size, step, i), size));
    window->raise();
  }
  m_mdiArea->setActiveSubWindow(windows.back());
}

void CMainFrame::ArrangeIcons() {
  // Minimised work areas line up along the bottom edge, left to right.
  int x = 0;
  for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isMinimized()) continue;
    const QSize size = window->size();
    window->move(x, m_mdiArea->viewport()->height() - size.height());
    x += size.width();
  }
}
