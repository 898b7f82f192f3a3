#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/ketmo_app.h"
#include "platform/allocator_tuning.h"
#include "platform/gl_driver_preload.h"

namespace {

// Where the desktop program would have been shown, for the one line that
// says there is no display.
std::string DisplayNamed() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  std::string named = "cannot connect to";
  if (x11 && *x11) named += std::string(" DISPLAY=") + x11;
  if (wayland && *wayland) named += std::string(" WAYLAND_DISPLAY=") + wayland;
  return named;
}

// While the toolkit starts: its remarks on a display it cannot reach are
// kept back, and its fatal end (an abort) becomes one line and status 1.
void StartUpMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type != QtFatalMsg) return;
  std::fprintf(stderr, "ketmo: no display for the desktop program (%s); the command line works without one (ketmo --help)\n",
               DisplayNamed().c_str());
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const ketmo::CommandLineRequest request = ketmo::ParseCommandLine(argc, argv);
  const bool commandLine = request.command != ketmo::Command::Desktop || !request.usageError.empty();
  // The allocator settings pay for drawing, checking and repairing large
  // meshes (huge pages: far fewer page faults for their arrays); reading and
  // writing files alone is quicker without the restart they take.
  const bool large = request.usageError.empty() &&
                     (request.command == ketmo::Command::Render || request.command == ketmo::Command::Check ||
                      request.command == ketmo::Command::Repair);
  if (!commandLine || large) {
    ketmo::StartWithAllocatorSettings(argv);
  } else {
    ketmo::KeepFreedMemoryForReuse();
  }
  if (commandLine) return ketmo::RunCommandLine(request);

  // The toolkit sees the program's name alone: every other argument is a
  // file, whatever it looks like, and the files keep their bytes.
  int toolkitArgumentCount = 1;
  const QtMessageHandler previous = qInstallMessageHandler(&StartUpMessages);
  QApplication application(toolkitArgumentCount, argv);
  qInstallMessageHandler(previous);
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
  if (!app.InitInstance(request.files)) return 1;
  const int result = QApplication::exec();
  app.ExitInstance();
  return result;
}
