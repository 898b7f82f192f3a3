// Opening links on the user's desktop.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/real_desktop.h"

namespace ketmo {

namespace {

const QString kHtmlType = QStringLiteral("text/html");

// One group of a desktop key file (mimeapps.list, a .desktop entry):
// "key=value" lines, "#" comments, the first value of a key counts.
QHash<QString, QString> ReadGroup(const QString& path, const QString& group) {
  QHash<QString, QString> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
  const QString header = '[' + group + ']';
  bool inGroup = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      inGroup = line == header;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0) continue;
    const QString key = line.left(equals).trimmed();
    if (!values.contains(key)) values.insert(key, line.mid(equals + 1).trimmed());
  }
  return values;
}

QStringList ApplicationDirs() { return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation); }

// The lists of default applications, most important first: the user's
// configuration, the system's, then those shipped with the applications;
// in each folder the current desktop's own list before the common one.
QStringList MimeAppsLists() {
  QStringList desktops;
  for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts)) {
    desktops << name.toLower();
  }
  QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  folders += ApplicationDirs();
  QStringList lists;
  for (const QString& folder : folders) {
    for (const QString& desktop : desktops) lists << folder + '/' + desktop + "-mimeapps.list";
    lists << folder + "/mimeapps.list";
  }
  return lists;
}

// The file of an application id: "vendor-app.desktop" may also live as
// vendor/app.desktop.
QString FindDesktopFile(const QString& folder, const QString& id) {
  const QString direct = folder + '/' + id;
  if (QFileInfo::exists(direct)) return direct;
  const QDir root(folder);
  QDirIterator entries(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QString path = entries.next();
    if (root.relativeFilePath(path).replace('/', '-') == id) return path;
  }
  return {};
}

// A string value of a desktop entry with its escapes resolved; the quoting
// of the Exec line is left to whoever splits it.
QString Unescape(const QString& value) {
  QString result;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      result += value[i];
      continue;
    }
    const QChar next = value[++i];
    if (next == 's') {
      result += ' ';
    } else if (next == 'n') {
      result += '\n';
    } else if (next == 't') {
      result += '\t';
    } else if (next == 'r') {
      result += '\r';
    } else if (next == '\\') {
      result += '\\';
    } else {
      result += '\\';
      result += next;
    }
  }
  return result;
}

// The Exec line of an installed application; the first folder that has the
// id decides, so a user's hidden copy removes the system's.
bool ExecOfApplication(const QString& id, QString& exec) {
  for (const QString& folder : ApplicationDirs()) {
    const QString path = FindDesktopFile(folder, id);
    if (path.isEmpty()) continue;
    const QHash<QString, QString> entry = ReadGroup(path, QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) return false;
    exec = Unescape(entry.value(QStringLiteral("Exec")));
    return !exec.isEmpty();
  }
  return false;
}

// The first installed application of a list "a.desktop;b.desktop;".
bool FirstInstalled(const QString& ids, QString& exec) {
  for (const QString& id : ids.split(';', Qt::SkipEmptyParts)) {
    if (ExecOfApplication(id.trimmed(), exec)) return true;
  }
  return false;
}

}  // namespace

bool RealDesktop::OpenUrl(const std::string& target) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(target)));
}

// The desktop's default application for HTML, as the freedesktop lists name
// it: the default entries of every mimeapps.list in order, then the added
// associations, then the applications' own cache. Read from the files, so
// no helper program can keep the user waiting.
bool RealDesktop::ReadHtmlHandlerCommand(std::string& command) {
  const QStringList lists = MimeAppsLists();
  QString exec;
  for (const QString& group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
    for (const QString& list : lists) {
      if (FirstInstalled(ReadGroup(list, group).value(kHtmlType), exec)) {
        command = exec.toStdString();
        return true;
      }
    }
  }
  for (const QString& folder : ApplicationDirs()) {
    if (FirstInstalled(ReadGroup(folder + "/mimeinfo.cache", QStringLiteral("MIME Cache")).value(kHtmlType), exec)) {
      command = exec.toStdString();
      return true;
    }
  }
  return false;
}

bool RealDesktop::StartProcess(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  QStringList rest;
  for (size_t i = 1; i < arguments.size(); ++i) rest << QString::fromStdString(arguments[i]);
  return QProcess::startDetached(QString::fromStdString(arguments[0]), rest);
}

void RealDesktop::Beep() { QApplication::beep(); }

}  // namespace ketmo
