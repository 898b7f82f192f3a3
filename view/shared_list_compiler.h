#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QThread>
#include <functional>
#include <memory>

// Compiles display lists on a second thread, in a context of its own that
// shares its lists with the context current on the calling thread, so that
// two lists of a large mesh are compiled at the same time on both cores.
class SharedListCompiler {
 public:
  SharedListCompiler() = default;
  SharedListCompiler(const SharedListCompiler&) = delete;
  SharedListCompiler& operator=(const SharedListCompiler&) = delete;
  ~SharedListCompiler();

  // Starts `compile` on the second thread. False, and nothing runs, when no
  // context current here or no context sharing its lists can be had.
  bool Start(std::function<void()> compile);
  // Waits for the work started last; true when it ran to its end.
  bool Wait();

 private:
  bool Prepare(QOpenGLContext* current);

  QPointer<QOpenGLContext> m_sharedWith;
  std::unique_ptr<QOffscreenSurface> m_surface;
  std::unique_ptr<QOpenGLContext> m_context;
  std::unique_ptr<QThread> m_thread;
  bool m_ran = false;
};
