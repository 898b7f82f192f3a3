#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/ketmo_app.h"
#include "app/main_frame.h"
#include "fake_desktop.h"
#include "mesh/mesh_writers.h"
#include "platform/status_bar.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "view/ketmo_view.h"

// Moves the pointer over a point of a widget with an event to its window.
// QTest's widget overload warps the display's real pointer instead, and the
// tests running at the same time on the same display would see it hover
// over their own windows.
inline void PointerTo(QWidget* widget, QPoint point) {
  QWidget* window = widget->window();
  QTest::mouseMove(window->windowHandle(), widget->mapTo(window, point));
}

// A running application with its main frame shown, its dialogs answered by
// the fake desktop, and a folder for files.
class AppTest : public ::testing::Test {
 protected:
  void TearDown() override { app.reset(); }

  CMainFrame* Start(const QStringList& arguments = {}) {
    app = std::make_unique<CKetmoApp>();
    EXPECT_TRUE(app->InitInstance(arguments));
    CMainFrame* frame = app->MainFrame();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
    return frame;
  }
  CMainFrame* Frame() const { return app->MainFrame(); }
  CKetmoView* ActiveView() const { return Frame()->ActiveView(); }

  // Writes the square as VRML (one quadrilateral) or STL (two triangles: six
  // nodes and two elements once read) under a name of the folder.
  std::string WriteSquare(const std::string& name, bool vrml) {
    MeshModel square = FrontSquare();
    const std::string path = folder.File(name);
    EXPECT_EQ(vrml ? WriteVrml(path.c_str(), square) : WriteStlAscii(path.c_str(), square), 0);
    FreeMesh(square);
    return path;
  }

  // Opens a file in the active work area through the Open command.
  void Open(const std::string& path) {
    desktop.AnswerOpen(path);
    Frame()->RunCommand(ID_FILE_OPEN);
  }

  bool Enabled(int id) const { return Frame()->Action(id)->isEnabled(); }
  bool Checked(int id) const { return Frame()->Action(id)->isChecked(); }
  QString Pane(int indicator) const {
    return g_pStatusBar->GetPaneText(g_pStatusBar->CommandToIndex(indicator));
  }
  static std::string Caption(CChildFrame* child) { return child->windowTitle().toStdString(); }

  FakeDesktop desktop;
  TempDir folder;
  std::unique_ptr<CKetmoApp> app;
};
