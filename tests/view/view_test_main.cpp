#include <gtest/gtest.h>

#include <QApplication>

// The view tests need a running application (and a display: they run under Xvfb).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
