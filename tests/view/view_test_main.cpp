#include <gtest/gtest.h>

#include <QApplication>

// Under AddressSanitizer, leak checking is off for this program only: the D-Bus
// library and the Mesa driver (unloaded before the check, so it cannot be
// suppressed by name) keep allocations to process exit. The mesh and image
// tests keep it on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// The view tests need a running application (and a display: they run under Xvfb).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
