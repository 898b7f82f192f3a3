#include "app/headless_application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace ketmo {

namespace {

// A runtime folder the toolkit takes as it is: the user's, private, there.
bool SessionHasRuntimeFolder() {
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  return folder && *folder && stat(folder, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 0777) == 0700;
}

// The toolkit's failure to make a runtime folder where none can be made is
// the expected outcome, not news for the user.
bool IsRuntimeFolderRemark(const QString& message) { return message.startsWith(QStringLiteral("QStandardPaths:")); }

void CommandMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if ((type == QtCriticalMsg || type == QtFatalMsg) && !IsRuntimeFolderRemark(message)) {
    std::fprintf(stderr, "ketmo: %s\n", qPrintable(message));
  }
}

}  // namespace

HeadlessApplication::HeadlessApplication() {
  qputenv("QT_QPA_PLATFORM", "minimal");
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  qInstallMessageHandler(&CommandMessages);
  // Without a runtime folder the toolkit makes "runtime-<user>" in the
  // temporary folder while it starts (to look for a sandbox's marker file in
  // it): for that while, the temporary folder is one in which nothing can be
  // made.
  const bool withoutRuntimeFolder = !SessionHasRuntimeFolder();
  const char* temporaryFolder = std::getenv("TMPDIR");
  const std::optional<std::string> temporaryFolderWas =
      temporaryFolder ? std::optional<std::string>(temporaryFolder) : std::nullopt;
  if (withoutRuntimeFolder) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", "/dev/null", 1);
  }
  // The application sees the program's name alone: the files are no toolkit options.
  static char programName[] = "ketmo";
  static char* arguments[] = {programName, nullptr};
  static int argumentCount = 1;
  m_application = std::make_unique<QApplication>(argumentCount, arguments);
  if (withoutRuntimeFolder) {
    if (temporaryFolderWas) {
      setenv("TMPDIR", temporaryFolderWas->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
}

HeadlessApplication::~HeadlessApplication() = default;

}  // namespace ketmo
