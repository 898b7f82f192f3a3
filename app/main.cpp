#include <QApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/ketmo_app.h"
#include "platform/allocator_tuning.h"
#include "platform/gl_driver_preload.h"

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
  // The view draws with OpenGL, which these window-system platforms do not
  // offer: the program says so instead of failing in the first paint.
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal" || platform == "linuxfb" || platform == "vnc") {
    std::fprintf(stderr, "ketmo: the %s platform has no OpenGL for the desktop program; the command line "
                         "(ketmo --help) works without a display\n", qPrintable(platform));
    return 1;
  }
  // On the other core while the window is made (after the toolkit's start,
  // whose own library loads would wait for it).
  ketmo::PreloadOpenGLDriver();
  CKetmoApp app;
  if (!app.InitInstance(QApplication::arguments().mid(1))) return 1;
  const int result = QApplication::exec();
  app.ExitInstance();
  return result;
}
