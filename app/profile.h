#pragma once

#include <QString>
#include <QStringList>

// The only data kept between runs: the recent-file list of five entries and
// the print-preview page count, under "Local AppWizard-Generated
// Applications" / "Ketmo ver.1.09" in the user's settings.
class CProfile {
 public:
  static constexpr int kRecentFiles = 5;

  void Load();
  void Save() const;
  // Puts a file first in the list (once), keeping at most five.
  void AddToRecentFileList(const QString& path);

  QStringList recentFiles;
  int previewPages = 0;
};
