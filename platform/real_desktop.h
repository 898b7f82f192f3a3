#pragma once

#include "platform/desktop_services.h"

namespace ketmo {

// The services of the user's desktop: Qt's message boxes and file dialogs,
// modal loops, the desktop's link handling.
class RealDesktop : public DesktopServices {
 public:
  MessageAnswer ShowMessage(QWidget* owner, const std::string& text, MessageIcon icon,
                            MessageButtons buttons) override;
  FileDialogResult RunFileDialog(QWidget* owner, const FileDialogRequest& request) override;
  int RunDialog(QDialog& dialog) override;
  bool OpenUrl(const std::string& target) override;
  bool ReadHtmlHandlerCommand(std::string& command) override;
  bool StartProcess(const std::vector<std::string>& arguments) override;
  void Beep() override;
};

}  // namespace ketmo
