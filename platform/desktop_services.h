#pragma once

#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace ketmo {

enum class MessageIcon { Warning, Information, Question, Error };
// YesNoDefaultNo: a question whose safe answer is no (Enter says no).
enum class MessageButtons { Ok, YesNo, YesNoDefaultNo };
enum class MessageAnswer { Ok, Yes, No };

struct FileFilter {
  std::string name;     // as the dialog lists it, "STL (*.stl)"
  std::string pattern;  // the patterns it shows, "*.stl" or "*.stl;*.wrl"
};

struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::vector<FileFilter> filters;
  int filterIndex = 1;       // 1-based
  std::string proposedName;  // empty: no name proposed
  // Save dialogs whose command replaces the typed extension by the chosen
  // filter's: the extension per filter ("" keeps the name as typed), so that
  // the question before replacing a file is asked of the file that will be
  // written.
  std::vector<std::string> filterExtensions;
};

struct FileDialogResult {
  bool accepted = false;
  std::string path;     // the name's bytes, as the file system takes them
  int filterIndex = 0;  // 1-based index of the chosen filter
  // The dialog showed a name that the toolkit could not carry byte for byte
  // (not UTF-8): `path` is not that file, and the command must touch no file.
  bool unusableName = false;
};

// Every modal interaction of the program with its user and with the desktop:
// message boxes, file dialogs, the program's own dialogs and opening links.
// The program's pieces call Desktop(); tests install a scripted fake.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;

  // A message box captioned with the application name.
  virtual MessageAnswer ShowMessage(QWidget* owner, const std::string& text, MessageIcon icon,
                                    MessageButtons buttons) = 0;
  virtual FileDialogResult RunFileDialog(QWidget* owner, const FileDialogRequest& request) = 0;
  // Runs a dialog modally (its initialisation has run); returns its result
  // code, 1 for OK.
  virtual int RunDialog(QDialog& dialog) = 0;

  // Asks the desktop to open a link (web page, mail address); false when it
  // could not.
  virtual bool OpenUrl(const std::string& target) = 0;
  // The command line registered for opening HTML documents, with its
  // placeholder as registered; false when there is none.
  virtual bool ReadHtmlHandlerCommand(std::string& command) = 0;
  // Starts a program from its argument list (never through a shell) without
  // waiting for it; false when it could not be started.
  virtual bool StartProcess(const std::vector<std::string>& arguments) = 0;
  // The short warning sound.
  virtual void Beep() = 0;
};

// The services in use: the real desktop unless a test installed others.
DesktopServices& Desktop();
// Installs services (nullptr: the real desktop again); returns the previous ones.
DesktopServices* SetDesktopServices(DesktopServices* services);

}  // namespace ketmo
