/*
 * Compiles display lists through SharedListCompiler in a context other than the view's, then
 * checks that the view's context knows them and can draw one.
 */
#include "view/shared_list_compiler.h"

#include <GL/gl.h>

#include "view_fixture.h"

namespace {

TEST_F(ViewTest, ListsCompiledOnTheSecondThreadAreCalledInTheView) {
  auto view = NewView();
  SharedListCompiler compiler;
  view->doneCurrent();
  EXPECT_FALSE(compiler.Start([] {})) << "no context is current";

  view->makeCurrent();
  for (GLuint list : {300u, 301u}) {  // the second run reuses the shared context
    const QOpenGLContext* worker = nullptr;
    // The job writes worker on another thread, so it is read only after Wait has returned.
    ASSERT_TRUE(compiler.Start([&] {
      worker = QOpenGLContext::currentContext();
      glNewList(list, GL_COMPILE);
      glColor3f(1.0f, 0.0f, 0.0f);
      glRectf(-0.2f, -0.2f, 0.2f, 0.2f);
      glEndList();
    }));
    ASSERT_TRUE(compiler.Wait());
    EXPECT_NE(worker, nullptr);
    EXPECT_NE(worker, view->context());
    EXPECT_EQ(glIsList(list), GL_TRUE);
  }
  EXPECT_FALSE(compiler.Wait()) << "nothing was started since";

  view->SetViewport(view->ViewWidth(), view->ViewHeight());
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The red rectangle reaches 0.2 to each side of the origin and so covers the middle pixel, which
  // the clear left white.
  glCallList(301);
  glFinish();
  GLubyte pixel[4] = {};
  glReadPixels(view->ViewWidth() / 2, view->ViewHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  view->doneCurrent();
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
}

}  // namespace
