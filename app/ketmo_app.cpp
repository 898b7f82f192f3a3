#include "app/ketmo_app.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMdiArea>
#include <QPointer>
#include <QThread>
#include <chrono>

#include "app/about_dialog.h"
#include "app/child_frame.h"
#include "app/ketmo_doc.h"
#include "app/main_frame.h"
#include "app/once_on_screen.h"
#include "mesh/mesh_model.h"
#include "platform/desktop_services.h"
#include "res/commands.h"
#include "view/ketmo_view.h"

namespace {

// How long the files wait for a main window whose exposure is never reported.
constexpr std::chrono::milliseconds kOnScreenWaitLimit{3000};

void ShowOutOfMemoryMessage(const char* text) {
  // Raised by a worker (a view's search for crossing elements): message
  // boxes belong to the window thread.
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [text] { ShowOutOfMemoryMessage(text); },
                              Qt::QueuedConnection);
    return;
  }
  // Raised while a file is read: the box is shown with the normal pointer.
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::restoreOverrideCursor();
  ketmo::Desktop().ShowMessage(nullptr, text, ketmo::MessageIcon::Warning, ketmo::MessageButtons::Ok);
  if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

}  // namespace

CChildFrame* CMultiDocTemplate::OpenDocumentFile() {
  auto* document = new CKetmoDoc;
  if (!document->OnNewDocument()) {
    delete document;
    return nullptr;
  }
  return CreateNewFrame(document);
}

CChildFrame* CMultiDocTemplate::CreateNewFrame(CKetmoDoc* document) {
  auto* child = new CChildFrame(document, new CKetmoView);
  m_mainFrame->AddChild(child);
  return child;
}

CKetmoApp::CKetmoApp() = default;

CKetmoApp::~CKetmoApp() {
  m_firstFileRead.reset();
  SetOutOfMemoryHandler(nullptr);
  m_mainFrame.reset();
}

bool CKetmoApp::InitInstance(const QStringList& files) {
  std::vector<std::string> names;
  for (const QString& file : files) names.push_back(QFile::encodeName(file).toStdString());
  return InitInstance(names);
}

bool CKetmoApp::InitInstance(const std::vector<std::string>& files) {
  // The framework's own texts (file dialogs, standard buttons) in Japanese,
  // like the rest of the interface.
  m_frameworkTexts = std::make_unique<QTranslator>();
  if (m_frameworkTexts->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(m_frameworkTexts.get());
  }
  // The mesh library reports a failed allocation through the application.
  SetOutOfMemoryHandler(&ShowOutOfMemoryMessage);
  // The first file is read on another core while the window and its OpenGL
  // context are made; what the read ends in shows once the window is there.
  if (!files.empty()) {
    m_firstFileRead =
        std::make_unique<ketmo::MeshFileRead>(files.front(), CKetmoView::BufferWishFor(CKetmoView::FirstDisplayMode()));
  }
  m_profile.Load();

  m_mainFrame = std::make_unique<CMainFrame>(this);
  if (!m_mainFrame->LoadFrame()) return false;
  m_template = std::make_unique<CMultiDocTemplate>(m_mainFrame.get());

  // Without a file, the first empty work area; otherwise one work area per
  // file named, each file read once the window is on screen.
  std::vector<std::pair<CChildFrame*, std::string>> opening;
  if (files.empty()) {
    if (!OnFileNew()) return false;
  } else {
    for (const std::string& file : files) {
      CChildFrame* child = OnFileNew();
      if (!child) return false;
      opening.emplace_back(child, file);
    }
  }

  m_mainFrame->show();
  if (!opening.empty()) {
    // A file that cannot be read is reported in a modal box, over a window
    // that is already on screen with its title bar.
    RunOnceOnScreen(*m_mainFrame, kOnScreenWaitLimit, [this, opening] { LoadCommandLineFiles(opening); });
  }
  return true;
}

void CKetmoApp::LoadCommandLineFiles(const std::vector<std::pair<CChildFrame*, std::string>>& files) {
  // The read of the first file ends here whatever becomes of its work area:
  // it holds the input back until then.
  std::unique_ptr<ketmo::MeshFileRead> firstRead = std::move(m_firstFileRead);
  QPointer<CChildFrame> lastLoaded;
  for (const auto& [child, file] : files) {
    // A work area may have been closed in the meantime.
    const std::vector<CChildFrame*> open = m_mainFrame->Children();
    if (std::find(open.begin(), open.end(), child) == open.end()) continue;
    m_mainFrame->MdiArea()->setActiveSubWindow(child);
    const bool first = child == files.front().first && firstRead;
    const bool loaded = first ? child->View()->LoadMeshFile(*firstRead) : child->View()->LoadMeshFile(file);
    if (first) firstRead.reset();
    if (loaded) {
      AddToRecentFiles(file);
      lastLoaded = child;
    } else {
      // An empty work area would stay in front of the meshes that loaded.
      child->close();
    }
  }
  if (lastLoaded) m_mainFrame->MdiArea()->setActiveSubWindow(lastLoaded);
}

void CKetmoApp::OpenDroppedFiles(const std::vector<std::string>& files) {
  QPointer<CChildFrame> lastLoaded;
  for (size_t i = 0; i < files.size(); ++i) {
    CChildFrame* active = m_mainFrame->ActiveChild();
    const bool intoActive = i == 0 && active && active->View()->m_model.elementCount == 0;
    CChildFrame* child = intoActive ? active : OnFileNew();
    if (!child) continue;
    if (child->View()->LoadMeshFile(files[i])) {
      AddToRecentFiles(files[i]);
      lastLoaded = child;
    } else if (!intoActive) {
      child->close();  // a work area of its own leaves nothing behind
    }
  }
  if (lastLoaded) m_mainFrame->MdiArea()->setActiveSubWindow(lastLoaded);
}

void CKetmoApp::AddToRecentFiles(const std::string& path) {
  m_profile.AddToRecentFileList(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).absoluteFilePath());
}

int CKetmoApp::ExitInstance() {
  m_profile.Save();
  return 0;
}

CChildFrame* CKetmoApp::OnFileNew() { return m_template->OpenDocumentFile(); }

CChildFrame* CKetmoApp::OnWindowNew() {
  CChildFrame* active = m_mainFrame->ActiveChild();
  if (!active) return nullptr;
  return m_template->CreateNewFrame(active->Document());
}

void CKetmoApp::ShowAboutDialog() {
  CAboutDialog dialog;
  dialog.DoModal();
}

void CKetmoApp::OnAppExit() { m_mainFrame->close(); }

bool CKetmoApp::UpdateCommand(int id, CommandState& state) const {
  switch (id) {
    case ID_FILE_NEW:
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
      state = {true, false};
      return true;
    default:
      return false;
  }
}

bool CKetmoApp::RunCommand(int id) {
  switch (id) {
    case ID_FILE_NEW: OnFileNew(); return true;
    case ID_APP_EXIT: OnAppExit(); return true;
    case ID_APP_ABOUT: ShowAboutDialog(); return true;
    default: return false;
  }
}
