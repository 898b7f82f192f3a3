// The program's command line, run as a child process as a shell or a build
// pipeline would run it.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <cmath>
#include <filesystem>

#include "mesh/mesh_writers.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Ketmo(const QStringList& arguments, bool withoutDisplay = false) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (withoutDisplay) {
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
  }
  process.setProcessEnvironment(environment);
  process.start(KETMO_PROGRAM, arguments);
  process.waitForFinished(120000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

class CommandLineTest : public ::testing::Test {
 protected:
  // The unit square facing the viewer, one quadrilateral, written as VRML.
  std::string Square() {
    MeshModel square = FrontSquare();
    const std::string path = folder.File("square.wrl");
    WriteVrml(path.c_str(), square);
    FreeMesh(square);
    return path;
  }
  QString Q(const std::string& path) { return QString::fromStdString(path); }
  TempDir folder;
};

TEST_F(CommandLineTest, ConvertsToVrmlAndBackKeepingCountsAndCoordinates) {
  MeshModel original = MakeMesh({{0.1234567, -2.345678e-3, 1e5}, {3.333333, 4.5, -6.25}, {7.125, 8.0625, 9.5}, {1, 2, 3}},
                            {{0, 1, 2}, {0, 2, 3}});
  const std::string stl = folder.File("in.stl"), wrl = folder.File("mid.WRL"), back = folder.File("back.stl");
  ASSERT_EQ(WriteStlAscii(stl.c_str(), original), 0);
  const Outcome run = Ketmo({"--convert", Q(stl), Q(wrl), Q(wrl), Q(back)});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("mid.WRL"), std::string::npos);
  MeshModel first, last;
  ASSERT_EQ(ReadStl(stl.c_str(), first), 0);
  ASSERT_EQ(ReadStl(back.c_str(), last), 0);
  ASSERT_EQ(last.nodeCount, first.nodeCount);
  ASSERT_EQ(last.elementCount, first.elementCount);
  for (int32_t i = 0; i < first.nodeCount; ++i) {
    for (auto coordinate : {&MeshNode::x, &MeshNode::y, &MeshNode::z}) {
      const double a = first.nodes[i].*coordinate, b = last.nodes[i].*coordinate;
      EXPECT_NEAR(a, b, std::abs(a) * 5e-7 + 1e-12) << i;
    }
  }
  FreeMesh(original);
  FreeMesh(first);
  FreeMesh(last);
}

TEST_F(CommandLineTest, ExitStatusNamesWhatWentWrongAndNothingIsWrittenFromABrokenInput) {
  const std::string broken = folder.Write("broken.stl", "solid x\nfacet normal 0 0 1\n");
  const std::string square = Square();
  folder.Write("kept.wrl", "the old file");
  const struct {
    QStringList arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"--convert", Q(broken), Q(folder.File("out.wrl"))}, 1, "ﾌｧｲﾙを読み込むことが出来ませんでした"},
      {{"--info", Q(folder.File("absent.stl"))}, 1, "ﾌｧｲﾙを読み込むことが出来ませんでした"},
      {{"--render", Q(broken), Q(folder.File("out.png"))}, 1, "ﾌｧｲﾙを読み込むことが出来ませんでした"},
      {{"--convert", Q(square), Q(folder.File("out.obj"))}, 2, "--help"},
      {{"--convert", Q(square)}, 2, "--help"},
      {{"--render", Q(square), Q(folder.File("out.gif"))}, 2, "--help"},
      {{"--render", Q(square), Q(folder.File("out.png")), "--mode", "5"}, 2, "--help"},
      {{"--render", Q(square), Q(folder.File("out.png")), "--size", "800"}, 2, "--help"},
      {{"--info", Q(square), "--convert"}, 2, "--help"},
      {{"--convert", Q(square), Q(folder.File("no such folder/out.stl"))}, 3, "ﾌｧｲﾙを作成することが出来ません。"},
      {{"--render", Q(square), Q(folder.File("no such folder/out.png"))}, 3, "ﾌｧｲﾙを作成することが出来ません。"},
  };
  for (const auto& c : cases) {
    const Outcome run = Ketmo(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString() << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.wrl")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.png")));
  EXPECT_EQ(ReadFileBytes(folder.File("kept.wrl")), "the old file");
}

TEST_F(CommandLineTest, InfoVersionAndHelp) {
  const Outcome info = Ketmo({"--info", Q(Square())});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("nodes: 4"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("elements: 1"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("bounds: 0 0 0 to 1 1 0"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("read in: "), std::string::npos) << info.out;
  const Outcome version = Ketmo({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Ketmo ver.1.09\n");
  const Outcome help = Ketmo({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--render"), std::string::npos);
}

TEST_F(CommandLineTest, RendersEachModeWithoutADisplayAsTheViewDrawsIt) {
  const std::string square = Square();
  auto isFace = [](QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() > 150; };
  auto isWire = [](QColor c) { return c.red() < 30 && c.green() > 225 && c.blue() > 225; };
  for (int mode = 0; mode <= 4; ++mode) {
    const std::string out = folder.File("mode" + std::to_string(mode) + ".png");
    const Outcome run = Ketmo({"--render", Q(square), Q(out), "--mode", QString::number(mode)}, true);
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage picture(Q(out));
    ASSERT_EQ(picture.size(), QSize(800, 600));
    EXPECT_EQ(picture.pixelColor(3, 3), QColor(Qt::white)) << mode;
    EXPECT_EQ(isFace(picture.pixelColor(400, 300)), mode != 4) << mode;
    bool wire = false;
    // The square's left edge, 175 pixels left of the middle.
    for (int x = 215; x <= 235 && !wire; ++x) wire = isWire(picture.pixelColor(x, 300));
    EXPECT_EQ(wire, mode == 1 || mode == 3 || mode == 4) << mode;
  }
}

TEST_F(CommandLineTest, RendersAtTheGivenSizeInColoursAndFormatsAsAsked) {
  const std::string square = Square();
  const struct {
    std::string name;
    QByteArray format;
  } outputs[] = {{"small.jpg", "jpeg"}, {"small.BMP", "bmp"}, {"small.jpeg", "jpeg"}};
  for (const auto& output : outputs) {
    const std::string out = folder.File(output.name);
    const Outcome run = Ketmo({"--render", Q(square), Q(out), "--size", "640x400", "--back", "8", "--face", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    QImageReader reader(Q(out));
    EXPECT_EQ(reader.format(), output.format) << output.name;
    const QImage picture = reader.read();
    ASSERT_EQ(picture.size(), QSize(640, 400)) << output.name;
    EXPECT_LT(picture.pixelColor(3, 3).lightness(), 20) << output.name;  // black background
    EXPECT_GT(picture.pixelColor(320, 200).red(), 120) << output.name;   // red faces
    EXPECT_LT(picture.pixelColor(320, 200).blue(), 60) << output.name;
  }
}

}  // namespace
