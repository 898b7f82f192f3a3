#include "view/shared_list_compiler.h"

#include <GL/gl.h>

SharedListCompiler::~SharedListCompiler() { Wait(); }

bool SharedListCompiler::Prepare(QOpenGLContext* current) {
  if (m_context && m_sharedWith == current) return true;
  m_context.reset();
  m_surface.reset();
  auto surface = std::make_unique<QOffscreenSurface>();
  surface->setFormat(current->format());
  surface->create();
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(current->format());
  context->setShareContext(current);
  // A platform that cannot share gives a context without a share context.
  if (!surface->isValid() || !context->create() || context->shareContext() != current) return false;
  m_surface = std::move(surface);
  m_context = std::move(context);
  m_sharedWith = current;
  return true;
}

bool SharedListCompiler::Start(std::function<void()> compile) {
  Wait();
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (!current || !Prepare(current)) return false;
  m_ran = false;
  QThread* home = QThread::currentThread();
  m_thread.reset(QThread::create([this, home, compile = std::move(compile)] {
    if (m_context->makeCurrent(m_surface.get())) {
      compile();
      glFinish();  // the lists are complete before the other context calls them
      m_context->doneCurrent();
      m_ran = true;
    }
    m_context->moveToThread(home);
  }));
  // A context is made current only on the thread it belongs to.
  m_context->moveToThread(m_thread.get());
  m_thread->start();
  return true;
}

bool SharedListCompiler::Wait() {
  if (!m_thread) return false;
  m_thread->wait();
  m_thread.reset();
  return m_ran;
}
