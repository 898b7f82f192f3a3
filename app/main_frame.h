#pragma once

#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

#include "view/view_types.h"

class CChildFrame;
class CKetmoApp;
class CKetmoView;
class CStatusBar;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMimeData;
class QMenu;
class QToolBar;

// The main window: menu bar, toolbar, the work areas and the status bar. It
// routes every command to the active view first, then to the active
// document, itself and the application, and keeps the commands' enabling and
// check marks up to date.
class CMainFrame : public QMainWindow {
 public:
  explicit CMainFrame(CKetmoApp* app);
  ~CMainFrame() override;

  // Builds the frame: work area, actions, toolbar, status bar, docking and
  // menu 128. False when a step fails.
  bool LoadFrame();

  // Adds a work area and shows it maximised and active.
  void AddChild(CChildFrame* child);
  CChildFrame* ActiveChild() const;
  CKetmoView* ActiveView() const;
  std::vector<CChildFrame*> Children() const;
  QMdiArea* MdiArea() const { return m_mdiArea; }
  QToolBar* ToolBar() const { return m_toolBar; }
  CStatusBar* StatusBar() const { return m_statusBar; }
  QAction* Action(int id) const;
  // The menu resource on show: 128 (no work area) or 129.
  int MenuShown() const { return m_menuShown; }

  // Fires a command as a menu item or button would.
  void RunCommand(int id);
  // What the routing says of a command: handled, enabled, checked.
  CommandState QueryCommand(int id, bool* handled = nullptr) const;
  // Recomputes every action's enabling and check mark.
  void UpdateCommandUI();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  bool CreateToolBar();
  bool CreateStatusBar();
  void CreateMenus();
  void CreateEditShortcuts();
  // The paths of dragged data made only of local files (their bytes, as the
  // file system takes them), else none.
  static std::vector<std::string> LocalFiles(const QMimeData* data);
  void ShowMenu(int menuId);
  void FillWindowMenu(QMenu* menu);
  void OnSubWindowActivated(QMdiSubWindow* window);
  void CascadeWindows();
  void ArrangeIcons();
  bool UpdateFrameCommand(int id, CommandState& state) const;
  bool RunFrameCommand(int id);

  CKetmoApp* m_app;
  QMdiArea* m_mdiArea = nullptr;
  QToolBar* m_toolBar = nullptr;
  CStatusBar* m_statusBar = nullptr;
  std::map<int, QAction*> m_actions;
  std::map<int, std::vector<QMenu*>> m_menus;  // menus 128 and 129, popup by popup
  std::vector<QAction*> m_windowListActions;
  int m_menuShown = 0;
  CKetmoView* m_activeView = nullptr;
  bool m_destroying = false;
};
