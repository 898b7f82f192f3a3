// The program's command line, run as a child process as a shell or a build
// pipeline would run it.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "mesh/mesh_writers.h"
#include "mesh/ply_writer.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "support/check_meshes.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"
#include "support/without_privileges.h"
#include "ketmo_process.h"

namespace {

// The length test comes first because the subtraction is unsigned: for a text shorter than the
// suffix it would wrap round, and compare would throw. The match is case-sensitive, so "mid.WRL"
// does not end in ".wrl" here.
bool HasSuffix(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The box of the pixels unlike the corner's (the background's) colour.
QRect DrawnBox(const QImage& picture) {
  // The top left pixel has to be background. The comparison below is exact, so the picture should
  // come from a lossless format such as PNG: JPEG noise would widen the box.
  const QRgb background = picture.pixel(0, 0);
  // A null rectangle united with another gives the other one, so the first differing pixel starts
  // the box. A picture of one colour leaves it null, with width and height 0.
  QRect box;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

}  // namespace

// GoogleTest builds a new fixture object for each test, so every test has a folder object of its
// own, and names such as square.wrl and out.png can be used again from test to test.
class CommandLineTest : public ::testing::Test {
 protected:
  // The unit square facing the viewer, one quadrilateral, written as VRML.
  std::string Square() {
    // The mesh is released by hand with FreeMesh once it is written; callers get only the path and
    // own nothing.
    MeshModel square = FrontSquare();
    const std::string path = folder.File("square.wrl");
    WriteVrml(path.c_str(), square);
    FreeMesh(square);
    return path;
  }
  // The same square as an ASCII STL file of two triangles.
  std::string SquareStl() {
    // STL can hold only triangles, so the quadrilateral is split. Tests that read this file expect
    // 2 elements, while those that read Square() expect 1.
    MeshModel square = FrontSquare();
    const std::string path = folder.File("square.stl");
    WriteStlAscii(path.c_str(), square);
    FreeMesh(square);
    return path;
  }
  TempDir folder;
};

namespace {

// Sends one mesh from STL to VRML and back to STL in a single run, then compares the last file
// with the first one and with the mesh in memory.
TEST_F(CommandLineTest, ConvertsToVrmlAndBackKeepingCountsAndCoordinates) {
  // The last node's numbers need more than seven significant digits.
  MeshModel original = MakeMesh(
      {{0.1234567, -2.345678e-3, 1e5}, {3.333333, 4.5, -6.25}, {7.125, 8.0625, 9.5}, {1000.0005, 1.0 / 3, double(0.1f)}},
      {{0, 1, 2}, {0, 2, 3}});
  // The upper-case suffix of mid.WRL must be recognised both when the file is written and when it
  // is read.
  const std::string stl = folder.File("in.stl"), wrl = folder.File("mid.WRL"), back = folder.File("back.stl");
  ASSERT_EQ(WriteStlAscii(stl.c_str(), original), 0);
  // The second pair reads the file that the first pair writes, so the program has to convert the
  // pairs in the order given.
  const Outcome run = Ketmo({"--convert", stl, wrl, wrl, back});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("mid.WRL"), std::string::npos);
  MeshModel first, last;
  ASSERT_EQ(ReadStl(stl.c_str(), first), 0);
  ASSERT_EQ(ReadStl(back.c_str(), last), 0);
  ASSERT_EQ(last.nodeCount, first.nodeCount);
  ASSERT_EQ(last.elementCount, first.elementCount);
  // STL has no shared nodes: every triangle brings its own three corners. The two elements
  // therefore give 6 nodes, although the original mesh has 4.
  ASSERT_EQ(last.nodeCount, 3 * original.elementCount);
  for (int32_t i = 0; i < last.nodeCount; ++i) {
    // Node i is corner i % 3 of triangle i / 3. Node 4, for example, is corner 1 of element 1, {0,
    // 2, 3}, and so has to equal original node 2.
    const MeshNode& corner = original.nodes[original.elements[i / 3].indices[i % 3]];
    // Pointers to members run the same check over x, y and z. The comparison has no tolerance, so
    // a coordinate rounded on the way through the files fails here.
    for (auto coordinate : {&MeshNode::x, &MeshNode::y, &MeshNode::z}) {
      EXPECT_EQ(last.nodes[i].*coordinate, corner.*coordinate) << i;
    }
  }
  FreeMesh(original);
  FreeMesh(first);
  FreeMesh(last);
}

TEST_F(CommandLineTest, ExitStatusAndOneEnglishLineSayWhatWentWrongAndNothingIsWrittenFromABrokenInput) {
  // The text stops inside the first facet, before any vertex, so the suffix is right and the
  // content is what the reader has to refuse.
  const std::string broken = folder.Write("broken.stl", "solid x\nfacet normal 0 0 1\n");
  // A face naming a point that the file does not have.
  const std::string garbage = folder.Write(
      "garbage.wrl", "#VRML V2.0 utf8\nShape {\n geometry IndexedFaceSet {\n  coord Coordinate {\n   point [\n"
                     "    0 0 0\n    1 0 0\n    1 1 0\n   ]\n  }\n  coordIndex [\n   0 1 5 -1\n  ]\n }\n}\n");
  // A good input: in the cases that use it, the failure must come from the arguments or from the
  // output.
  const std::string square = Square();
  // The reader accepts the nan vertex. Its case expects status 3, not 1, because the failure comes
  // only when the PLY file is to be written.
  const std::string undefined = folder.Write(
      "undefined.stl", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex nan 1 0\n"
                       "endloop\nendfacet\nendsolid x\n");
  // Files with known content stand in place before the runs, so that the end of the test can show
  // a failed command has not emptied or replaced them.
  folder.Write("kept.wrl", "the old file");
  folder.Write("kept.ply", "the old file");
  // The folder's name ends in a suffix the program accepts, so the name passes and the folder
  // itself is the obstacle. It serves as input (status 1) and as output (status 3).
  std::filesystem::create_directory(folder.File("a folder.stl"));
  // In this table, status 1 means that the input cannot be read, 2 that the arguments are wrong,
  // an unknown output suffix among them, and 3 that the output cannot be written.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;  // the whole first line of standard error
  } cases[] = {
      {{"--convert", broken, folder.File("out.wrl")}, 1,
       "ketmo: cannot read " + broken + ": not an ASCII or binary STL file that Ketmo reads"},
      {{"--info", folder.File("absent.stl")}, 1,
       "ketmo: cannot read " + folder.File("absent.stl") + ": No such file or directory"},
      {{"--info", folder.File("a folder.stl")}, 1, "ketmo: cannot read " + folder.File("a folder.stl") + ": it is a folder"},
      {{"--render", garbage, folder.File("out.png")}, 1,
       "ketmo: cannot read " + garbage + ": not a VRML 2.0 file that Ketmo reads"},
      {{"--convert", square, folder.File("out.xyz")}, 2,
       "ketmo: cannot write " + folder.File("out.xyz") + ": the name must end in .stl, .wrl, .obj, .ply, .off or .3mf"},
      {{"--info", square, "--binary"}, 2, "ketmo: --binary belongs to --convert and --repair"},
      {{"--convert", square}, 2, "ketmo: --convert takes pairs IN OUT"},
      {{"--render", square, folder.File("out.gif")}, 2,
       "ketmo: cannot write " + folder.File("out.gif") + ": the name must end in .png, .jpg, .jpeg or .bmp"},
      {{"--render", square, folder.File("out.png"), "--mode", "5"}, 2, "ketmo: --mode wants 0 to 4, not '5'"},
      {{"--render", square, folder.File("out.png"), "--size", "800"}, 2,
       "ketmo: --size wants WxH, each from 1 to 16384, not '800'"},
      {{"--render", square, folder.File("out.png"), "--size=16385x2"}, 2,
       "ketmo: --size wants WxH, each from 1 to 16384, not '16385x2'"},
      {{"--render", square, folder.File("out.png"), "--back"}, 2, "ketmo: --back needs a value"},
      {{"--info", square, "--convert"}, 2, "ketmo: give one of --convert, --render, --thumbnail, --info, --check and --repair"},
      {{"--info", square, "--fit"}, 2, "ketmo: --fit belongs to --render"},
      {{"--convert", square, folder.File("no such folder/out.stl")}, 3,
       "ketmo: cannot write " + folder.File("no such folder/out.stl") + ": its folder " + folder.File("no such folder/") +
           ": No such file or directory"},
      {{"--convert", undefined, folder.File("kept.ply")}, 3,
       "ketmo: cannot write " + folder.File("kept.ply") +
           ": a coordinate is not a finite number, which this format cannot hold"},
      {{"--convert", square, folder.File("a folder.stl")}, 3,
       "ketmo: cannot write " + folder.File("a folder.stl") + ": it is a folder"},
      {{"--render", square, folder.File("no such folder/out.png")}, 3,
       "ketmo: cannot write " + folder.File("no such folder/out.png") + ": its folder " + folder.File("no such folder/") +
           ": No such file or directory"},
  };
  // The cases share one folder and several name the same output. None may create it, so the checks
  // after the loop cover them all at once.
  for (const auto& c : cases) {
    const Outcome run = Ketmo(c.arguments);
    EXPECT_EQ(run.status, c.status) << Joined(c.arguments) << "\n" << run.err;
    // Without a line break, find gives npos and substr takes the whole text, so a one-line message
    // that lacks its newline is compared as well.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message) << Joined(c.arguments);
    // Usage errors go on with how the program is used.
    EXPECT_EQ(run.err.find("Try 'ketmo --help'.") != std::string::npos, c.status == 2) << run.err;
  }
  // Here out.wrl would come from the broken STL, and out.png from the VRML file with the bad face
  // index or from one of the refused --render options.
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.wrl")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.png")));
  EXPECT_EQ(ReadFileBytes(folder.File("kept.wrl")), "the old file");
  EXPECT_EQ(ReadFileBytes(folder.File("kept.ply")), "the old file");
}

TEST_F(CommandLineTest, AFileThatCannotBeOpenedSaysPermissionDenied) {
  // The bytes are VRML under an STL name. That makes no difference, because opening the file must
  // fail before any content is looked at.
  const std::string locked = folder.Write("locked.stl", ReadFileBytes(Square()));
  // Mode 0 takes away every permission bit, but root can read the file all the same. The command
  // is therefore run through WithoutPrivileges.
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const int status = WithoutPrivileges::Run([&] {
    const Outcome run = Ketmo({"--info", locked});
    // The whole of standard error is compared, newline included, so no second line may follow. The
    // outcome leaves the lambda as its return value, 0 for as expected, and is asserted outside.
    return run.status == 1 && run.err == "ketmo: cannot read " + locked + ": Permission denied\n" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(CommandLineTest, UnknownOptionsAreUsageErrorsInEveryModeAndDashNamesFollowTwoDashes) {
  const std::string dashed = folder.File("-x.stl");
  // The file really exists under the dashed name. The bare "-x.stl" must still be refused as an
  // option, while the spellings further down must find the file.
  std::filesystem::copy_file(SquareStl(), dashed);
  // The spelling "--verison" has to stay as it is: a near miss of --version must be refused, not
  // taken for it.
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } mistakes[] = {
      {{"--bogus"}, "ketmo: unknown option '--bogus'"},
      {{"--verison"}, "ketmo: unknown option '--verison'"},
      {{"-x.stl"}, "ketmo: unknown option '-x.stl' (a file whose name starts with '-' goes after '--' or as './-x.stl')"},
      {{"--info", "-x.stl"},
       "ketmo: unknown option '-x.stl' (a file whose name starts with '-' goes after '--' or as './-x.stl')"},
      {{"--render", Square(), folder.File("out.png"), "--colour", "3"}, "ketmo: unknown option '--colour'"},
  };
  for (const auto& mistake : mistakes) {
    // No display is needed to say so: the desktop program does not start.
    const Outcome run = Ketmo(mistake.arguments, kWithoutDisplay);
    EXPECT_EQ(run.status, 2) << Joined(mistake.arguments) << run.err;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), mistake.message);
    EXPECT_NE(run.err.find("Usage: ketmo"), std::string::npos) << run.err;
  }
  // The names below are relative, so they are looked up in the working directory, which a child
  // process inherits from this one. The bare "-x.stl" after "--" cannot be tested with a full
  // path, which would not start with a dash.
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--info", "--", "-x.stl"},
                                                    std::vector<std::string>{"--info", "./-x.stl"},
                                                    std::vector<std::string>{"--", "--info", "-x.stl"}}) {
    const Outcome run = Ketmo(arguments, kWithoutDisplay);
    if (arguments.front() == "--") {
      // After "--" even "--info" is a file's name: the desktop program, which has no display here.
      EXPECT_EQ(run.status, 1);
      // Searching backwards from position 0 can match only at position 0, so this asks whether the
      // text starts with the phrase.
      EXPECT_EQ(run.err.rfind("ketmo: no display", 0), 0u) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 0) << Joined(arguments) << run.err;
    // The copied file is the STL square, whose one quadrilateral was written as two triangles.
    EXPECT_NE(run.out.find("elements: 2"), std::string::npos) << run.out;
  }
}

TEST_F(CommandLineTest, TheDesktopProgramWithoutADisplaySaysSoInOneLine) {
  // The second environment does set DISPLAY, to a number where no server is expected. The program
  // then cannot tell from an absent variable that there is no display, and must give the same
  // message after failing to connect.
  for (const auto& environment : {kWithoutDisplay, std::vector<std::pair<std::string, std::string>>{
                                                       {"DISPLAY", ":4711"}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}}) {
    const Outcome run = Ketmo({Square()}, environment);
    EXPECT_EQ(run.status, 1) << run.err;
    // Exactly one line break: complaints that Qt itself prints when its platform plugin cannot
    // start would add lines and fail the test.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("ketmo: no display", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("the command line works without one"), std::string::npos) << run.err;
  }
}

TEST_F(CommandLineTest, NamesThatAreNotUtf8ReachTheFileSystemByteForByteInEveryLocale) {
  const std::string square = ReadFileBytes(SquareStl());
  // A hex escape takes in all the hex digits that follow it. V and t are not hex digits and so end
  // theirs; a changed name must not put 0 to 9 or a to f straight after an escape.
  const std::string names[] = {"sjis_\x83V", "latin1_\xe9t\xe9", "utf8_\xe6\xad\xa3\xe6\x96\xb9"};
  for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
    for (const std::string& name : names) {
      // The input's name does not contain the locale, so each locale writes the same three files
      // again and they count as three, not nine, at the end.
      const std::string in = folder.Write(name + ".stl", square);
      // The locale is part of the output names. Without it, a file left by an earlier locale would
      // satisfy the existence checks of a later one.
      const std::string converted = folder.File(std::string(locale) + "_" + name + ".wrl");
      const std::string picture = folder.File(std::string(locale) + "_" + name + ".png");
      // LC_ALL takes precedence over LANG and the other LC_ variables, so the setting of the
      // machine that runs the tests does not decide the locale.
      const std::vector<std::pair<std::string, std::string>> environment = {{"LC_ALL", locale}, {"LANG", locale}};
      const Outcome info = Ketmo({"--info", in}, environment);
      EXPECT_EQ(info.status, 0) << locale << " " << info.err;
      EXPECT_NE(info.out.find("file: " + in + "\n"), std::string::npos) << info.out;
      const Outcome convert = Ketmo({"--convert", in, converted}, environment);
      EXPECT_EQ(convert.status, 0) << locale << " " << convert.err;
      // The picture is rendered from the file just converted, so the unusual name is tried for
      // VRML input as well as for both kinds of output.
      const Outcome render = Ketmo({"--render", converted, picture, "--size", "64x48"}, environment);
      EXPECT_EQ(render.status, 0) << locale << " " << render.err;
      EXPECT_TRUE(std::filesystem::exists(converted)) << locale << " " << name;
      EXPECT_TRUE(std::filesystem::exists(picture)) << locale << " " << name;
    }
  }
  // Nothing under any other name: the input, a picture and a mesh per name and locale.
  EXPECT_EQ(folder.EntryCount(), 1 + 3 + 3 * 3 * 2);  // square.stl, the inputs, the outputs
}

TEST_F(CommandLineTest, FitDrawsTheWholeMeshWithinAMarginAtAnySize) {
  // A far, small flag: the size a new work area shows it at would crop it.
  MeshModel flag = FrontFlag();
  // The shift puts the mesh far from the origin along x and off the plane z = 0, so the fit has to
  // centre on the mesh's own box and not on the origin.
  for (int32_t i = 0; i < flag.nodeCount; ++i) flag.nodes[i] = {flag.nodes[i].x * 3 + 500000, flag.nodes[i].y * 3, 7};
  const std::string in = folder.File("flag.stl");
  ASSERT_EQ(WriteStlAscii(in.c_str(), flag), 0);
  FreeMesh(flag);
  // One wide, one tall and one very flat picture: the shorter side, which limits the fit, is the
  // height, then the width, then the height again.
  for (const auto& [width, height] : {std::pair{160, 120}, std::pair{120, 160}, std::pair{640, 100}}) {
    const std::string out = folder.File("fit" + std::to_string(width) + ".png");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Mode 0 draws faces without wires, so the box measured below is that of the faces alone.
    const Outcome run = Ketmo({"--render", in, out, "--size", size, "--fit", "--mode", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage picture(QString::fromStdString(out));
    ASSERT_EQ(picture.size(), QSize(width, height));
    // The flag's box is square: its side is nine tenths of the picture's shorter side, in the middle.
    const QRect drawn = DrawnBox(picture);
    // Multiplying before dividing matters in whole numbers, since 9 / 10 alone would be 0. A
    // picture of 160x120 gives 120 * 9 / 10 = 108, and one of 640x100 gives 90.
    const int side = std::min(width, height) * 9 / 10;
    EXPECT_NEAR(drawn.width(), side, 2) << size;
    EXPECT_NEAR(drawn.height(), side, 2) << size;
    // QRect::center rounds down to a whole pixel: a box from 26 to 133 has its centre at 79, not
    // 80. The tolerance of 2 takes that in.
    EXPECT_NEAR(drawn.center().x(), width / 2, 2) << size;
    EXPECT_NEAR(drawn.center().y(), height / 2, 2) << size;
  }
  // Without it, the picture a new work area shows: the middle of the 350-pixel flag.
  const std::string out = folder.File("nofit.png");
  ASSERT_EQ(Ketmo({"--render", in, out, "--size", "160x120", "--mode", "0"}).status, 0);
  const QImage cropped(QString::fromStdString(out));
  // This tells a cropped picture from a fitted one. Fitted, the flag would span about x = 26 to
  // 133, so both pixels would be background and equal.
  EXPECT_NE(cropped.pixel(5, 5), cropped.pixel(155, 5));     // the triangle's side crosses the top
  EXPECT_EQ(cropped.pixel(5, 115), cropped.pixel(155, 115));  // the quadrilateral fills the bottom
}

TEST_F(CommandLineTest, InfoVersionAndHelp) {
  // VRML keeps the quadrilateral whole with its shared corners, hence 4 nodes and 1 element.
  const Outcome info = Ketmo({"--info", Square()});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("nodes: 4"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("elements: 1"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("bounds: 0 0 0 to 1 1 0"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("read in: "), std::string::npos) << info.out;
  const Outcome version = Ketmo({"--version"});
  EXPECT_EQ(version.status, 0);
  // The whole output is compared, so a new version number has to be changed here too.
  EXPECT_EQ(version.out, "Ketmo ver.1.09\n");
  const Outcome help = Ketmo({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--render"), std::string::npos);
}

TEST_F(CommandLineTest, RendersEachModeWithoutADisplayAsTheViewDrawsIt) {
  const std::string square = Square();
  // Limits instead of exact colours, so small differences in shading or smoothing do not fail the
  // test. Faces are blue, wires cyan, and no colour can satisfy both.
  auto isFace = [](QColor c) { return c.red() < 40 && c.green() < 40 && c.blue() > 150; };
  auto isWire = [](QColor c) { return c.red() < 30 && c.green() > 225 && c.blue() > 225; };
  for (int mode = 0; mode <= 4; ++mode) {
    const std::string out = folder.File("mode" + std::to_string(mode) + ".png");
    const Outcome run = Ketmo({"--render", square, out, "--mode", std::to_string(mode)}, kWithoutDisplay);
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage picture(QString::fromStdString(out));
    // With no --size given, the picture is 800x600, which puts the square's middle at (400, 300).
    ASSERT_EQ(picture.size(), QSize(800, 600));
    EXPECT_EQ(picture.pixelColor(3, 3), QColor(Qt::white)) << mode;
    // Two truth values are compared, so a face drawn in mode 4 fails just as a face missing from
    // modes 0 to 3 does.
    EXPECT_EQ(isFace(picture.pixelColor(400, 300)), mode != 4) << mode;
    bool wire = false;
    // The square's left edge, 175 pixels left of the middle.
    for (int x = 215; x <= 235 && !wire; ++x) wire = isWire(picture.pixelColor(x, 300));
    // The edge is expected at x = 400 - 175 = 225, and the scan allows ten pixels either side.
    // Modes 0 and 2 must show no wire anywhere in that strip.
    EXPECT_EQ(wire, mode == 1 || mode == 3 || mode == 4) << mode;
  }
}

TEST_F(CommandLineTest, RendersAtTheGivenSizeInColoursAndFormatsAsAsked) {
  const std::string square = Square();
  const struct {
    std::string name;
    QByteArray format;
  } outputs[] = {{"small.jpg", "jpeg"}, {"small.BMP", "bmp"}, {"small.jpeg", "jpeg"}};
  // The suffix chooses the format whatever its case, so small.BMP has to hold BMP data.
  for (const auto& output : outputs) {
    const std::string out = folder.File(output.name);
    const Outcome run = Ketmo({"--render", square, out, "--size", "640x400", "--back", "8", "--face", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    QImageReader reader(QString::fromStdString(out));
    EXPECT_EQ(reader.format(), output.format) << output.name;
    const QImage picture = reader.read();
    ASSERT_EQ(picture.size(), QSize(640, 400)) << output.name;
    // JPEG is lossy, so the colours are held to limits rather than compared exactly.
    EXPECT_LT(picture.pixelColor(3, 3).lightness(), 20) << output.name;  // black background
    EXPECT_GT(picture.pixelColor(320, 200).red(), 120) << output.name;   // red faces
    EXPECT_LT(picture.pixelColor(320, 200).blue(), 60) << output.name;
  }
}

TEST_F(CommandLineTest, CheckPrintsWhatItFoundAsTextOrJsonAndItsStatusSaysWhetherTheMeshIsSound) {
  // The counts can be worked out by hand. Splitting a cube's six faces adds a diagonal each, 12 +
  // 6 = 18 edges. The sphere has 15 rings of 32 points and two poles, 482 positions. Removing a
  // triangle opens its 3 edges; doubling one gives its 3 edges a third face.
  const struct {
    const char* name;
    // A lambda that captures nothing converts to a plain function pointer. Each call builds a new
    // mesh, which the loop below must free.
    MeshModel (*make)();
    // Status 4 means that the check ran and found defects, which keeps it apart from 1 to 3, where
    // the command itself failed.
    int status;
    // positions, edges, open, non-manifold, inconsistent, degenerate, duplicate, shells, crossing
    int64_t counts[9];
    // A null pointer leaves the printed volume unchecked, as for the sphere. For the two crossed
    // cubes it is 2, the sum of both, with the overlap counted twice.
    const char* volume;  // as printed
  } cases[] = {
      {"cube.wrl", [] { return QuadrilateralCube(); }, 0, {8, 12, 0, 0, 0, 0, 0, 1, 0}, "1"},
      // Near the origin: ASCII STL keeps seven digits, which would merge a far sphere's corners.
      {"sphere.stl", [] { return Sphere(1.0, 32, 16, {1, 2, 3}); }, 0, {482, 1440, 0, 0, 0, 0, 0, 1, 0},
       nullptr},
      {"open.stl", [] { return WithoutElement(TriangleCube(), 5); }, 4, {8, 18, 3, 0, 0, 0, 0, 1, 0}, "not closed"},
      {"flipped.stl", [] { return FlippedElements(TriangleCube(), {5}); }, 4, {8, 18, 0, 0, 3, 0, 0, 1, 0}, "not closed"},
      {"twice.stl", [] { return WithDuplicate(TriangleCube(), 5); }, 4, {8, 18, 0, 3, 0, 0, 1, 1, 0}, "not closed"},
      {"flat.wrl", [] { return WithZeroAreaFacet(TriangleCube()); }, 4, {11, 21, 3, 0, 0, 1, 0, 2, 0}, "not closed"},
      {"collapsed.wrl", [] { return WithCollapsedFacet(QuadrilateralCube()); }, 4, {10, 13, 0, 0, 0, 1, 0, 2, 0}, "1"},
      {"moebius.wrl", [] { return MoebiusBand(); }, 4, {12, 18, 12, 0, 1, 0, 0, 1, 0}, "not closed"},
      // A unit cube and one pushed half way into it: the three faces of each
      // that lie inside the other cross the other's.
      {"crossed.wrl", [] { return TwoCubesPushedTogether(); }, 4, {16, 24, 0, 0, 0, 0, 0, 2, 6}, "2"},
  };
  // The labels and the keys below follow the order of counts, index by index, so a new count has
  // to be added at the same place in all three.
  const char* const labels[] = {"positions",           "edges",              "open edges", "non-manifold edges",
                                "inconsistent edges",  "degenerate elements", "duplicate elements", "shells",
                                "crossing elements"};
  const char* const keys[] = {"positions",           "edges",              "open_edges", "non_manifold_edges",
                              "inconsistent_edges",  "degenerate_elements", "duplicate_elements", "shells",
                              "crossing_elements"};
  for (const auto& c : cases) {
    MeshModel model = c.make();
    const std::string path = folder.File(c.name);
    // The format affects the result: the quadrilateral cube has 12 edges in VRML, but as STL it
    // would be split into triangles and have 18.
    ASSERT_EQ(HasSuffix(c.name, ".wrl") ? WriteVrml(path.c_str(), model) : WriteStlAscii(path.c_str(), model), 0);
    FreeMesh(model);

    const Outcome text = Ketmo({"--check", path});
    EXPECT_EQ(text.status, c.status) << c.name << text.err;
    // Defects in the mesh are a result, not an error: they go to standard output, and standard
    // error stays empty even with status 4.
    EXPECT_TRUE(text.err.empty()) << text.err;
    for (int i = 0; i < 9; ++i) {
      // The newline belongs to the text searched for. Without it, a wanted count of 1 would also
      // be found at the start of 18.
      const std::string line = std::string(labels[i]) + ": " + std::to_string(c.counts[i]) + "\n";
      EXPECT_NE(text.out.find(line), std::string::npos) << c.name << " wants " << line << text.out;
    }
    if (c.volume) {
      EXPECT_NE(text.out.find(std::string("volume: ") + c.volume + "\n"), std::string::npos) << text.out;
    }
    EXPECT_NE(text.out.find("checked in: "), std::string::npos);

    const Outcome json = Ketmo({"--json", "--check", path});
    EXPECT_EQ(json.status, c.status) << c.name;
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).object();
    // Standard output has to be one JSON document and nothing else, since the parser also rejects
    // text after its end.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    EXPECT_EQ(object["file"].toString().toStdString(), path);
    // A key that is missing or not a number gives -1, which no count equals. With a default of 0,
    // an absent key would pass wherever 0 is wanted.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(object[keys[i]].toInteger(-1), c.counts[i]) << c.name << " " << keys[i];
    EXPECT_TRUE(object["crossing_elements_complete"].toBool()) << c.name;
    EXPECT_EQ(object["sound"].toBool(), c.status == 0) << c.name;
    // A volume is a number exactly when the mesh is closed. Closed is not the same as sound:
    // collapsed.wrl has a volume of 1 and still ends with status 4.
    EXPECT_EQ(object["closed"].toBool(), object["volume"].isDouble()) << c.name;
    EXPECT_EQ(object["bounds"]["min"].toArray().size(), 3);
  }
}

TEST_F(CommandLineTest, CheckOfABrokenFileOrWithoutAFileSaysSoAsTheOtherCommandsDo) {
  const std::string broken = folder.Write("broken.stl", "solid x\nfacet normal 0 0 1\n");
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } cases[] = {
      {{"--check", broken}, 1, "ketmo: cannot read " + broken + ": not an ASCII or binary STL file that Ketmo reads"},
      {{"--check", broken, "--json"}, 1, "ketmo: cannot read " + broken + ": not an ASCII or binary STL file that Ketmo reads"},
      {{"--check"}, 2, "ketmo: --check takes one file"},
      {{"--info", Square(), "--json"}, 2, "ketmo: --json belongs to --check and --repair"},
      {{"--check", Square(), "--info"}, 2, "ketmo: give one of --convert, --render, --thumbnail, --info, --check and --repair"},
  };
  for (const auto& c : cases) {
    const Outcome run = Ketmo(c.arguments);
    EXPECT_EQ(run.status, c.status) << Joined(c.arguments);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
    // With --json too, a failure leaves standard output empty, so a program reading it gets no
    // partial document.
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST_F(CommandLineTest, ThumbnailIsAFittedPngWithATransparentBackgroundAndNothingForWhatItRefuses) {
  const std::string square = SquareStl();
  // 16 is the smallest size accepted. The refused cases below try 15 and 2049, the values just
  // outside both ends of the range.
  for (const int size : {16, 200}) {
    // A file manager's output name need not end in .png.
    const std::string out = folder.File("thumb-" + std::to_string(size));
    const Outcome run = Ketmo({"--thumbnail", square, out, std::to_string(size)}, kWithoutDisplay);
    ASSERT_EQ(run.status, 0) << run.err;
    QImageReader reader(QString::fromStdString(out));
    // The name has no suffix to go by, so the reader must recognise PNG from the content.
    EXPECT_EQ(reader.format(), "png");
    const QImage picture = reader.read();
    ASSERT_EQ(picture.size(), QSize(size, size));
    EXPECT_TRUE(picture.hasAlphaChannel());
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);                   // the corners are transparent
    EXPECT_EQ(qAlpha(picture.pixel(size / 2, size / 2)), 255);  // the square's middle is not
    EXPECT_GT(qBlue(picture.pixel(size / 2, size / 2)), 100);
  }
  const std::string broken = folder.Write("broken.stl", "solid x\nfacet normal 0 0 1\n");
  // A PLY header declares its element count before the mesh is read.
  const std::string flagPly = folder.File("flag.ply");
  MeshModel flag = FrontFlag();
  ASSERT_EQ(WritePly(flagPly.c_str(), flag), 0);
  FreeMesh(flag);
  // Status 1 goes to an input that is unreadable or over a limit, status 2 to wrong arguments.
  // Each --thumbnail row has an output name of its own, so a file left behind points to its row.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } refused[] = {
      {{"--thumbnail", broken, folder.File("a.png"), "128"}, 1,
       "ketmo: cannot read " + broken + ": not an ASCII or binary STL file that Ketmo reads"},
      {{"--thumbnail", square, folder.File("b.png"), "128", "--max-bytes", "100"}, 1,
       "ketmo: cannot read " + square + ": " + std::to_string(std::filesystem::file_size(square)) +
           " bytes, more than the 100 of --max-bytes"},
      {{"--thumbnail", square, folder.File("c.png"), "15"}, 2, "ketmo: --thumbnail wants a SIZE from 16 to 2048, not '15'"},
      {{"--thumbnail", square, folder.File("d.png"), "2049"}, 2,
       "ketmo: --thumbnail wants a SIZE from 16 to 2048, not '2049'"},
      {{"--thumbnail", square, folder.File("e.png")}, 2, "ketmo: --thumbnail takes IN, OUT and SIZE"},
      {{"--info", square, "--max-bytes=5"}, 2, "ketmo: --max-bytes belongs to --thumbnail"},
      {{"--thumbnail", flagPly, folder.File("f.png"), "128", "--max-elements", "1"}, 1,
       "ketmo: cannot read " + flagPly + ": 2 elements, more than the 1 of --max-elements"},
      {{"--thumbnail", square, folder.File("g.png"), "128", "--max-elements", "many"}, 2,
       "ketmo: --max-elements wants a whole number of elements, not 'many'"},
      {{"--info", square, "--max-elements=5"}, 2, "ketmo: --max-elements belongs to --thumbnail"},
  };
  for (const auto& c : refused) {
    const Outcome run = Ketmo(c.arguments, kWithoutDisplay);
    EXPECT_EQ(run.status, c.status) << Joined(c.arguments);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
  }
  // The list has to match the output names in the table above: a new --thumbnail row needs its
  // file added here, or nothing checks that it was not written.
  for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png", "g.png"}) {
    EXPECT_FALSE(std::filesystem::exists(folder.File(name))) << name;
  }
}

}  // namespace
