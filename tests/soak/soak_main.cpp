#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "platform/allocator_tuning.h"
#include "support/temp_dir.h"

// The soak runs need a display (they run under Xvfb). Freed memory is kept
// for reuse as in the program, so what is measured is what a user's process does.
int main(int argc, char** argv) {
  ketmo::KeepFreedMemoryForReuse();
  TempDir profileFolder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(profileFolder.Path()));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
