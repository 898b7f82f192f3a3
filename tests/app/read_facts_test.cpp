// What the message pane says about a file once it has been opened or read
// again: the unit a 3MF declares, and the faces the reader skipped.
#include <QElapsedTimer>
#include <QToolBar>

#include "app_fixture.h"
#include "support/zip_file.h"
#include "res/commands.h"

namespace {

// A 3MF package of one triangle, declaring `unit` (none when empty).
std::string Write3mfTriangle(const TempDir& folder, const std::string& name, const std::string& unit) {
  const std::string model =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<model xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"" +
      (unit.empty() ? "" : " unit=\"" + unit + "\"") +
      ">\n <resources>\n  <object id=\"1\" type=\"model\"><mesh><vertices>\n"
      "   <vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/>\n"
      "  </vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles></mesh></object>\n"
      " </resources>\n <build><item objectid=\"1\"/></build>\n</model>\n";
  return WriteZip(folder.File(name), {{"_rels/.rels", kPackageRelationships}, {"3D/3dmodel.model", model}});
}

// A triangle and `skipped` faces of two corners.
std::string ObjWithShortFaces(int skipped) {
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  for (int i = 0; i < skipped; ++i) text += "f 1 2\n";
  return text;
}

std::string Message() { return g_pStatusBar->MessageText().toStdString(); }

bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace

TEST_F(AppTest, TheMessagePaneSaysTheUnitAndTheSkippedFacesOfTheFileRead) {
  CMainFrame* frame = Start();
  const struct {
    std::string name;
    std::string path;
    std::string message;
  } cases[] = {
      {"inch", Write3mfTriangle(folder, "inch.3mf", "inch"), "単位：inch"},
      {"micron", Write3mfTriangle(folder, "micron.3mf", "micron"), "単位：micron"},
      {"3MF without a unit", Write3mfTriangle(folder, "plain.3mf", ""), "単位：millimeter"},
      {"OBJ with a short face", folder.Write("short.obj", ObjWithShortFaces(1)),
       "3 頂点未満の面 1 個を読み飛ばしました"},
      {"plain STL", WriteSquare("plain.stl", false), "ﾚﾃﾞｨ"},
      {"OBJ with three short faces", folder.Write("three.obj", ObjWithShortFaces(3)),
       "3 頂点未満の面 3 個を読み飛ばしました"},
  };
  for (const auto& c : cases) {
    Open(c.path);
    EXPECT_TRUE(desktop.messages.empty()) << c.name;
    EXPECT_EQ(Message(), c.message) << c.name;
  }

  // The prompt of a button takes the pane for a while; the facts come back.
  QWidget* button = frame->ToolBar()->widgetForAction(frame->Action(ID_FILE_OPEN));
  ASSERT_NE(button, nullptr);
  PointerTo(button, button->rect().center());
  QTRY_COMPARE(Message(), std::string("ﾌｧｲﾙを開く"));
  PointerTo(frame->MdiArea(), frame->MdiArea()->rect().center());
  QTRY_COMPARE(Message(), std::string("3 頂点未満の面 3 個を読み飛ばしました"));

  // Beside the check's summary while the check is on.
  frame->RunCommand(ID_VIEW_MESH_CHECK);
  ActiveView()->WaitForMeshCheck();
  QTRY_COMPARE(Message(), "3 頂点未満の面 3 個を読み飛ばしました  " + ActiveView()->CheckSummary());
  frame->RunCommand(ID_VIEW_MESH_CHECK);

  // Each work area says what its own file said.
  CKetmoView* first = ActiveView();
  app->OnFileNew();
  Open(cases[0].path);
  EXPECT_EQ(Message(), "単位：inch");
  frame->MdiArea()->setActiveSubWindow(frame->Children().front());
  ASSERT_EQ(ActiveView(), first);
  EXPECT_EQ(Message(), "3 頂点未満の面 3 個を読み飛ばしました");

  // Read again, the file says it anew.
  folder.Write("three.obj", ObjWithShortFaces(2));
  EXPECT_TRUE(WaitUntil([] { return Message() == "3 頂点未満の面 2 個を読み飛ばしました"; })) << Message();
  folder.Write("three.obj", ObjWithShortFaces(0));
  EXPECT_TRUE(WaitUntil([] { return Message() == "ﾚﾃﾞｨ"; })) << Message();
  EXPECT_EQ(first->m_model.elementCount, 1);
}
