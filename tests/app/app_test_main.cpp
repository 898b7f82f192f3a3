#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "support/temp_dir.h"

// Leak checking is off for this program only: the D-Bus library and the Mesa
// driver keep allocations to process exit.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// The application tests need a running application and a display (they run
// under Xvfb); the profile goes to a folder of the test run, not the user's.
int main(int argc, char** argv) {
  TempDir profileFolder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(profileFolder.Path()));
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
