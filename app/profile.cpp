/*
 * Keeps a few user settings in the native per-user store of QSettings, mirrored in two public
 * fields. Load replaces the fields with what is stored and Save writes them back, so a newly added
 * recent file outlives the run only if Save follows.
 */
#include "app/profile.h"

#include <QSettings>

#include "res/strings.h"

namespace {

constexpr char kRegistryKey[] = "Local AppWizard-Generated Applications";

QSettings OpenSettings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromUtf8(kRegistryKey),
                   QString::fromUtf8(ketmo::text::kAppTitle));
}

}  // namespace

void CProfile::Load() {
  QSettings settings = OpenSettings();
  recentFiles.clear();
  settings.beginGroup(QStringLiteral("Recent File List"));
  // Stored names count from 1. Empty slots are skipped, so File1 and File3 alone load as entries 0
  // and 1.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
    if (!path.isEmpty()) recentFiles << path;
  }
  settings.endGroup();
  previewPages = settings.value(QStringLiteral("Settings/PreviewPages"), 0).toInt();
}

void CProfile::Save() const {
  QSettings settings = OpenSettings();
  settings.beginGroup(QStringLiteral("Recent File List"));
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString key = QStringLiteral("File%1").arg(i);
    if (i <= recentFiles.size()) {
      settings.setValue(key, recentFiles[i - 1]);
    } else {
      // Without this, a slot left from a longer list would come back at the next Load.
      settings.remove(key);
    }
  }
  settings.endGroup();
  settings.setValue(QStringLiteral("Settings/PreviewPages"), previewPages);
}

void CProfile::AddToRecentFileList(const QString& path) {
  recentFiles.removeAll(path);
  recentFiles.prepend(path);
  while (recentFiles.size() > kRecentFiles) recentFiles.removeLast();
}
