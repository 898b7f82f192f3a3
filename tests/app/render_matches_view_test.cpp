// The command line's rendering draws exactly what a view of the same size shows.
#include <QProcess>
#include <QProcessEnvironment>

#include "app_fixture.h"

TEST(RenderCommand, DrawsThePictureOfAViewOfTheSameSize) {
  TempDir folder;
  const std::string input = folder.File("mesh.wrl");
  // A tilted quadrilateral, a triangle in front of it and one facing away:
  // no two faces meet, so no pixel is a tie between two depths.
  MeshModel mesh = MakeMesh({{0, 0, 0}, {1, 0, 0.3}, {1, 1, 0.1}, {0, 1, 0.5}, {0.2, 0.2, 0.8}, {0.7, 0.3, 0.9},
                             {0.4, 0.8, 1}, {0.6, 0.1, -0.2}, {0.9, 0.6, -0.2}, {0.95, 0.05, -0.2}},
                            {{0, 1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  ASSERT_EQ(WriteVrml(input.c_str(), mesh), 0);

  CKetmoView view;
  view.resize(600, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_EQ(view.ViewWidth(), 600);
  view.LoadMeshFile(input);
  FreeMesh(mesh);
  for (int mode = 0; mode <= 4; ++mode) {
    view.SetDisplayModeCommand(mode);
    const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const std::string output = folder.File("mode" + std::to_string(mode) + ".png");
    QProcess process;
    // Under AddressSanitizer the driver's allocations kept to exit are no leaks of ours.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.start(KETMO_PROGRAM, {"--render", QString::fromStdString(input), QString::fromStdString(output), "--size",
                                  "600x400", "--mode", QString::number(mode)});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage rendered = QImage(QString::fromStdString(output)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rendered.size(), shown.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != rendered.pixel(x, y) ? 1 : 0;
    }
    // Faces match to the pixel; an outline's end may fall on a neighbouring
    // pixel in the display-free pixel buffer.
    const bool outlines = mode == 1 || mode == 3 || mode == 4;
    EXPECT_LE(differing, outlines ? 3 : 0) << "mode " << mode;
  }
}
