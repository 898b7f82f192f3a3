// The main frame's construction: work area, toolbar, status bar, menus.
#include "app/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "app/child_frame.h"
#include "app/ketmo_app.h"
#include "app/resource_art.h"
#include "platform/allocator_tuning.h"
#include "platform/status_bar.h"
#include "res/commands.h"
#include "res/strings.h"
#include "view/ketmo_view.h"

CMainFrame::CMainFrame(CKetmoApp* app) : m_app(app) {
  m_statusBar = new CStatusBar(this);
  g_pStatusBar = m_statusBar;
}

CMainFrame::~CMainFrame() {
  // The work areas go with the frame's children, after this part of the
  // frame: nothing of it may hear of their going.
  m_destroying = true;
  if (m_toolBar) disconnect(m_toolBar, nullptr, this, nullptr);
  if (m_mdiArea) {
    disconnect(m_mdiArea, nullptr, this, nullptr);
    // Closed work areas wait for deletion among the children, outside the list.
    for (QMdiSubWindow* window : m_mdiArea->findChildren<QMdiSubWindow*>()) {
      disconnect(window, nullptr, this, nullptr);
      if (auto* child = dynamic_cast<CChildFrame*>(window)) child->View()->SetStateChangedCallback(nullptr);
    }
  }
  if (g_pStatusBar == m_statusBar) g_pStatusBar = nullptr;
}

bool CMainFrame::LoadFrame() {
  setWindowTitle(QString::fromUtf8(ketmo::text::kMainCaption));
  setWindowIcon(ketmo::ApplicationIcon());
  m_mdiArea = new QMdiArea(this);
  m_mdiArea->setBackground(palette().brush(QPalette::Dark));
  setCentralWidget(m_mdiArea);
  connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

  CreateActions();
  CreateMenus();
  if (!CreateToolBar() || !CreateStatusBar()) return false;
  setDockOptions(QMainWindow::AnimatedDocks);
  CreateEditShortcuts();
  setAcceptDrops(true);
  ShowMenu(IDR_MAINFRAME);
  resize(1024, 768);
  UpdateCommandUI();
  return true;
}

void CMainFrame::CreateActions() {
  for (const ketmo::CommandInfo& command : ketmo::kCommands) {
    auto* action = new QAction(QString::fromUtf8(command.tooltip), this);
    action->setStatusTip(QString::fromUtf8(command.prompt));
    action->setToolTip(QString::fromUtf8(command.tooltip));
    if (command.image >= 0) action->setIcon(ketmo::ToolbarIcon(command.image));
    action->setIconVisibleInMenu(false);
    // Commands whose update rule gives a check mark show it (a pressed button).
    switch (command.id) {
      case ID_MODE_FACES:
      case ID_MODE_FACES_WIRE:
      case ID_MODE_FACES_TWO_SIDED:
      case ID_MODE_FACES_TWO_SIDED_WIRE:
      case ID_MODE_WIREFRAME:
      case ID_ELEMENT_FLIP:
      case ID_ELEMENT_DELETE:
      case ID_VIEW_TOOLBAR:
      case ID_VIEW_STATUS_BAR:
      case ID_VIEW_MESH_CHECK:
      case ID_VIEW_AUTO_RELOAD:
        action->setCheckable(true);
        break;
      default:
        break;
    }
    const int id = command.id;
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    // Reload's key works wherever the window has the focus; its menu text
    // names the key already.
    if (id == ID_FILE_RELOAD) {
      action->setShortcut(QKeySequence(Qt::Key_F5));
      action->setShortcutContext(Qt::WindowShortcut);
      addAction(action);
    }
    m_actions[id] = action;
  }
  // Menu items carry their menu texts (with the mnemonic letters).
  for (std::span<const ketmo::MenuPopup> menu : {std::span<const ketmo::MenuPopup>(ketmo::kWorkAreaMenu),
                                                 std::span<const ketmo::MenuPopup>(ketmo::kMainMenu)}) {
    for (const ketmo::MenuPopup& popup : menu) {
      for (const ketmo::MenuItem& item : popup.items) {
        if (item.command != 0) m_actions[item.command]->setText(QString::fromUtf8(item.text));
      }
    }
  }
}

bool CMainFrame::CreateToolBar() {
  m_toolBar = new QToolBar(this);
  m_toolBar->setObjectName(QStringLiteral("toolbar128"));
  m_toolBar->setWindowTitle(QString::fromUtf8(ketmo::text::kMainCaption));
  m_toolBar->setIconSize(QSize(ketmo::kToolbarImageWidth, ketmo::kToolbarImageHeight));
  m_toolBar->setMovable(true);
  m_toolBar->setFloatable(true);
  m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
  for (int id : ketmo::kToolbarButtons) {
    if (id == 0) {
      m_toolBar->addSeparator();
    } else {
      m_toolBar->addAction(m_actions.at(id));
    }
  }
  addToolBar(Qt::TopToolBarArea, m_toolBar);
  connect(m_toolBar, &QToolBar::visibilityChanged, this, [this] { UpdateCommandUI(); });
  return true;
}

bool CMainFrame::CreateStatusBar() {
  const bool made = m_statusBar->SetIndicators({
      {ID_SEPARATOR, QString::fromUtf8(ketmo::text::kReady)},
      {ID_INDICATOR_NODES, QString::fromUtf8(ketmo::text::kNodesIndicator)},
      {ID_INDICATOR_ELEMENTS, QString::fromUtf8(ketmo::text::kElementsIndicator)},
  });
  if (!made) return false;
  setStatusBar(m_statusBar);
  return true;
}

void CMainFrame::CreateMenus() {
  for (int menuId : {IDR_MAINFRAME, IDR_KETMOTYPE}) {
    const auto& popups = menuId == IDR_MAINFRAME ? std::span<const ketmo::MenuPopup>(ketmo::kMainMenu)
                                                  : std::span<const ketmo::MenuPopup>(ketmo::kWorkAreaMenu);
    std::vector<QMenu*>& menus = m_menus[menuId];
    for (size_t i = 0; i < popups.size(); ++i) {
      auto* menu = new QMenu(QString::fromUtf8(popups[i].title), this);
      for (const ketmo::MenuItem& item : popups[i].items) {
        if (item.command == 0) {
          menu->addSeparator();
        } else {
          menu->addAction(m_actions.at(item.command));
        }
      }
      connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
      if (menuId == IDR_KETMOTYPE && int(i) == ketmo::kWindowPopupIndex) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowMenu(menu); });
      }
      menus.push_back(menu);
    }
  }
}

void CMainFrame::ShowMenu(int menuId) {
  if (m_menuShown == menuId) return;
  m_menuShown = menuId;
  // Both menus are built once; the bar shows one set or the other.
  QMenuBar* bar = menuBar();
  bar->clear();
  for (QMenu* menu : m_menus[menuId]) bar->addMenu(menu);
}

void CMainFrame::FillWindowMenu(QMenu* menu) {
  // The list of open work areas follows the Window popup's own items.
  for (QAction* action : m_windowListActions) {
    menu->removeAction(action);
    action->deleteLater();
  }
  m_windowListActions.clear();
  const std::vector<CChildFrame*> children = Children();
  if (children.empty()) return;
  m_windowListActions.push_back(menu->addSeparator());
  CChildFrame* active = ActiveChild();
  for (size_t i = 0; i < children.size(); ++i) {
    CChildFrame* child = children[i];
    QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(child->windowTitle()));
    action->setCheckable(true);
    action->setChecked(child == active);
    connect(action, &QAction::triggered, this, [this, child] { m_mdiArea->setActiveSubWindow(child); });
    m_windowListActions.push_back(action);
  }
}

void CMainFrame::AddChild(CChildFrame* child) {
  m_mdiArea->addSubWindow(child);
  child->ActivateFrame();
  m_mdiArea->setActiveSubWindow(child);
  CKetmoView* view = child->View();
  view->SetStateChangedCallback([this, child, view] {
    // The caption follows the title at once, so that the paint that shows a
    // new mesh does not change it and ask for a second one.
    child->setWindowTitle(QString::fromStdString(view->m_title));
    UpdateCommandUI();
  });
  connect(child, &QObject::destroyed, this, [this] {
    // The work area is gone, its view's context with it; its neighbour, if
    // any, becomes current.
    ketmo::GiveFreedMemoryBack();
    OnSubWindowActivated(m_mdiArea->currentSubWindow());
  });
  OnSubWindowActivated(child);
}

CChildFrame* CMainFrame::ActiveChild() const {
  // The current work area even while the application is not the active one.
  return dynamic_cast<CChildFrame*>(m_mdiArea ? m_mdiArea->currentSubWindow() : nullptr);
}

CKetmoView* CMainFrame::ActiveView() const {
  CChildFrame* child = ActiveChild();
  return child ? child->View() : nullptr;
}

std::vector<CChildFrame*> CMainFrame::Children() const {
  std::vector<CChildFrame*> children;
  if (!m_mdiArea) return children;
  for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
    if (auto* child = dynamic_cast<CChildFrame*>(window)) children.push_back(child);
  }
  return children;
}

QAction* CMainFrame::Action(int id) const {
  const auto found = m_actions.find(id);
  return found == m_actions.end() ? nullptr : found->second;
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow*) {
  if (m_destroying) return;
  CKetmoView* view = ActiveView();
  if (view && view != m_activeView) {
    CKetmoView* previous = m_activeView;
    m_activeView = view;
    view->OnActivateView(true, view, previous);
    // A maximised work area that comes back to the front would otherwise show
    // black; the first one of the window has never been behind another.
    if (previous && ActiveChild()->isMaximized()) QTimer::singleShot(0, view, [view] { view->RenewFramebuffer(); });
  }
  if (!view) {
    // The last work area has gone, and with it what its view showed in the message pane.
    m_activeView = nullptr;
    m_statusBar->SetIdleText(QString::fromUtf8(ketmo::text::kReady));
  }
  ShowMenu(Children().empty() ? IDR_MAINFRAME : IDR_KETMOTYPE);
  UpdateCommandUI();
}

void CMainFrame::CreateEditShortcuts() {
  // Undo and redo of edits are keyboard only: the menus stay as they are.
  auto add = [this](const QKeySequence& keys, bool (CKetmoView::*step)()) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, step] {
      if (CKetmoView* view = ActiveView()) (view->*step)();
    });
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_Z), &CKetmoView::UndoEdit);
  add(QKeySequence(Qt::CTRL | Qt::Key_Y), &CKetmoView::RedoEdit);
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &CKetmoView::RedoEdit);
}

std::vector<std::string> CMainFrame::LocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    // The address keeps a name's bytes percent-encoded, also where they are
    // no UTF-8; decoded to text they would name another file.
    const bool onThisHost = url.host().isEmpty() || url.host() == QLatin1String("localhost");
    files.push_back(onThisHost ? QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString()
                               : QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return files;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Only local files are accepted: the pointer says so before the drop.
  if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = LocalFiles(event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  m_app->OpenDroppedFiles(files);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // No document is ever modified: every work area closes without a question.
  m_mdiArea->closeAllSubWindows();
  event->accept();
}
