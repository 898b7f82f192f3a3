#include <QApplication>

#include "app/command_line.h"
#include "app/ketmo_app.h"
#include "platform/allocator_tuning.h"

int main(int argc, char** argv) {
  ketmo::StartWithAllocatorSettings(argv);
  if (ketmo::IsCommandLineRequest(argc, argv)) return ketmo::RunCommandLine(argc, argv);
  QApplication application(argc, argv);
  CKetmoApp app;
  if (!app.InitInstance(QApplication::arguments().mid(1))) return 1;
  const int result = QApplication::exec();
  app.ExitInstance();
  return result;
}
