#pragma once

#include <QApplication>
#include <memory>

namespace ketmo {

// The toolkit's application for the commands that draw without a display
// (--render, --thumbnail): the view is a widget and needs one, though it is
// never shown. Such a command leaves nothing behind but its output and prints
// nothing when it succeeds, also in a file manager's sandbox (no HOME, no
// configuration, no runtime folder):
// - the toolkit's platform is the minimal one, whose fonts are none, so that
//   no font configuration is looked for;
// - where the session has no runtime folder, the toolkit's search for one
//   finds none instead of making one in the temporary folder;
// - the driver keeps no cache of compiled shaders;
// - standard error carries the command's own messages, and only the
//   toolkit's critical ones.
class HeadlessApplication {
 public:
  HeadlessApplication();
  ~HeadlessApplication();
  HeadlessApplication(const HeadlessApplication&) = delete;
  HeadlessApplication& operator=(const HeadlessApplication&) = delete;

 private:
  std::unique_ptr<QApplication> m_application;
};

}  // namespace ketmo
