#pragma once

#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/profile.h"
#include "view/mesh_file_read.h"
#include "view/view_types.h"

class CChildFrame;
class CKetmoDoc;
class CMainFrame;
class QTranslator;

// The document template: work areas are made of one document, one child
// frame and one view each.
class CMultiDocTemplate {
 public:
  explicit CMultiDocTemplate(CMainFrame* frame) : m_mainFrame(frame) {}
  // New: a new document with its first work area.
  CChildFrame* OpenDocumentFile();
  // New window: one more work area on the document (its view starts empty).
  CChildFrame* CreateNewFrame(CKetmoDoc* document);

 private:
  CMainFrame* m_mainFrame;
};

// The application: its start-up, its commands (New, About, Exit) and its
// profile. A QApplication must exist.
class CKetmoApp {
 public:
  CKetmoApp();
  ~CKetmoApp();
  CKetmoApp(const CKetmoApp&) = delete;
  CKetmoApp& operator=(const CKetmoApp&) = delete;

  // Builds the main frame and the first work areas; `files` are the command
  // line's files, byte for byte: each opens in a work area of its own. False
  // when the application cannot start.
  bool InitInstance(const std::vector<std::string>& files);
  // The same with names the toolkit carries (encoded as the file system takes them).
  bool InitInstance(const QStringList& files);
  // Writes the profile back; the exit code.
  int ExitInstance();

  CMainFrame* MainFrame() const { return m_mainFrame.get(); }
  const CProfile& Profile() const { return m_profile; }

  // Files dropped on the main window: the first into the active work area
  // when it has no mesh, every other into a new work area; a file that cannot
  // be read leaves no work area behind.
  // The work area of the last file that loaded ends up in front. The names
  // are bytes, as the file system takes them.
  void OpenDroppedFiles(const std::vector<std::string>& files);

  CChildFrame* OnFileNew();
  CChildFrame* OnWindowNew();
  void ShowAboutDialog();
  void OnAppExit();

  bool UpdateCommand(int id, CommandState& state) const;
  bool RunCommand(int id);

 private:
  void LoadCommandLineFiles(const std::vector<std::pair<CChildFrame*, std::string>>& files);
  // Remembers a file that loaded in the recent-file list.
  void AddToRecentFiles(const std::string& path);

  std::unique_ptr<QTranslator> m_frameworkTexts;
  CProfile m_profile;
  std::unique_ptr<CMainFrame> m_mainFrame;
  std::unique_ptr<CMultiDocTemplate> m_template;
  // The first file named on the command line, read while the window is made.
  std::unique_ptr<ketmo::MeshFileRead> m_firstFileRead;
};
