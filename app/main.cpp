#include <QApplication>

#include "app/command_line.h"
#include "app/ketmo_app.h"
#include "platform/allocator_tuning.h"

int main(int argc, char** argv) {
  const bool commandLine = ketmo::IsCommandLineRequest(argc, argv);
  // The allocator settings pay for drawing large meshes; reading and writing
  // files alone is quicker without the restart they take.
  if (!commandLine || ketmo::IsRenderRequest(argc, argv)) {
    ketmo::StartWithAllocatorSettings(argv);
  } else {
    ketmo::KeepFreedMemoryForReuse();
  }
  if (commandLine) return ketmo::RunCommandLine(argc, argv);
  QApplication application(argc, argv);
  CKetmoApp app;
  if (!app.InitInstance(QApplication::arguments().mid(1))) return 1;
  const int result = QApplication::exec();
  app.ExitInstance();
  return result;
}
