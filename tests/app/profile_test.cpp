// The recent-file list and the preview page count kept between runs.
#include <gtest/gtest.h>

#include <QSettings>

#include "app/profile.h"

// The path added twice moves to the front instead of appearing again, so the seven additions name
// six files. The limit of five then drops the oldest, /b.wrl.
TEST(Profile, KeepsFiveRecentFilesUnderTheirKeysAcrossRuns) {
  CProfile written;
  for (const char* path : {"/a.stl", "/b.wrl", "/c.stl", "/a.stl", "/d.stl", "/e.stl", "/f.stl"}) {
    written.AddToRecentFileList(QString::fromUtf8(path));
  }
  EXPECT_EQ(written.recentFiles.join(" ").toStdString(), "/f.stl /e.stl /d.stl /a.stl /c.stl");
  written.previewPages = 2;
  written.Save();

  // Reading the settings directly, without CProfile, pins the key names themselves. Save and Load
  // could otherwise agree on wrong ones.
  QSettings stored(QSettings::NativeFormat, QSettings::UserScope, "Local AppWizard-Generated Applications",
                   "Ketmo ver.1.09");
  EXPECT_EQ(stored.value("Recent File List/File1").toString().toStdString(), "/f.stl");
  EXPECT_EQ(stored.value("Recent File List/File5").toString().toStdString(), "/c.stl");
  EXPECT_FALSE(stored.contains("Recent File List/File6"));
  EXPECT_EQ(stored.value("Settings/PreviewPages").toInt(), 2);

  CProfile read;
  read.Load();
  EXPECT_EQ(read.recentFiles, written.recentFiles);
  EXPECT_EQ(read.previewPages, 2);

  // A shorter list leaves no stale entries behind.
  CProfile shorter;
  // The reader still holds five files when it loads again, so Load has to replace its list, not
  // add to it.
  shorter.AddToRecentFileList("/only.stl");
  shorter.Save();
  read.Load();
  EXPECT_EQ(read.recentFiles, QStringList{"/only.stl"});
}
