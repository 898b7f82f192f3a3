// Opening links on the user's desktop.
#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "platform/real_desktop.h"

namespace ketmo {

bool RealDesktop::OpenUrl(const std::string& target) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(target)));
}

bool RealDesktop::ReadHtmlHandlerCommand(std::string&) { return false; }

bool RealDesktop::StartProcess(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  QStringList rest;
  for (size_t i = 1; i < arguments.size(); ++i) rest << QString::fromStdString(arguments[i]);
  return QProcess::startDetached(QString::fromStdString(arguments[0]), rest);
}

void RealDesktop::Beep() { QApplication::beep(); }

}  // namespace ketmo
