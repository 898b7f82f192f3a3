// What the command line makes of inputs a user hands it by mistake or from
// elsewhere: an output that is its own input, files that are no mesh, meshes
// without elements, and meshes that come through pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "ketmo_process.h"
#include "support/prism_vrml.h"
#include "mesh/mesh_writers.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"

namespace {

// The text up to its first line break, which is left out; a text without one comes back whole,
// because substr takes npos as "to the end".
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Counts line breaks, so a last line without one is not counted.
int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// The flag (a quadrilateral with a triangle on its left half) as ASCII STL
// and as VRML.
struct FlagFiles {
  // Both files come from one mesh, which is freed once they are written; only their paths are
  // kept. STL holds triangles alone, so the STL flag reads back as three elements, while the VRML
  // flag keeps its quadrilateral and reads back as two.
  explicit FlagFiles(const TempDir& folder) : stl(folder.File("flag.stl")), wrl(folder.File("flag.wrl")) {
    MeshModel flag = FrontFlag();
    WriteStlAscii(stl.c_str(), flag);
    WriteVrml(wrl.c_str(), flag);
    FreeMesh(flag);
  }
  std::string stl, wrl;
};

// Each case names one file twice, by spelling, by link or by relative path, and expects exit
// status 2 with both names in the message exactly as they were given. Comparing the files' bytes
// at the end shows that the refusal came before the output was opened for writing.
TEST(CommandLineInputs, AnOutputThatIsItsOwnInputIsRefusedBeforeAnythingIsWritten) {
  TempDir folder;
  const FlagFiles flag(folder);
  const std::string picture = folder.File("flag.png");
  // The picture has to exist before the --render cases below, which use it as input and output at
  // once; this run also shows that --render works when the two names differ.
  ASSERT_EQ(Ketmo({"--render", flag.stl, picture, "--size", "64x48"}).status, 0);
  std::filesystem::create_directory(folder.File("sub"));
  // The links point at absolute paths, so they lead to the same files from whatever folder they
  // are followed.
  std::filesystem::create_symlink(flag.stl, folder.File("link.stl"));
  std::filesystem::create_symlink(picture, folder.File("link.png"));
  // The program runs in the folder, as a user's shell does.
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);
  // Names the flag only from within the folder: the child process inherits the working folder set
  // above.
  const std::string relative = "flag.stl";
  // Taken after the picture is drawn and before any refused command runs, so that the comparison
  // at the end covers every case in between.
  const std::string stlBytes = ReadFileBytes(flag.stl), pngBytes = ReadFileBytes(picture);

  // A PLY with vertex colours, which a mesh written over it would drop for good.
  const std::string coloured = folder.Write(
      "coloured.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                      "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                      "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                      "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n3 0 1 2\n");
  std::filesystem::create_symlink(coloured, folder.File("link.ply"));
  const std::string plyBytes = ReadFileBytes(coloured);

  // The absent.stl case matters because nothing on disk can be compared there: "sub/../absent.stl"
  // has to be recognised as the same name by its path alone. It must end as a refusal with status
  // 2, not as a failed read.
  const struct {
    std::string command, input, output;
  } cases[] = {
      {"--thumbnail", flag.stl, flag.stl},                              // the same name
      {"--thumbnail", flag.stl, folder.File("sub/../flag.stl")},        // another spelling of the path
      {"--thumbnail", relative, flag.stl},                              // relative and absolute
      {"--thumbnail", flag.stl, folder.File("link.stl")},               // a link to the input
      {"--thumbnail", folder.File("link.stl"), flag.stl},               // the input through a link
      {"--thumbnail", folder.File("absent.stl"), folder.File("sub/../absent.stl")},  // neither exists yet
      {"--render", picture, picture},                                   // --render m.png m.png
      {"--render", picture, folder.File("link.png")},
      {"--convert", flag.stl, flag.stl},
      {"--convert", relative, folder.File("sub/../flag.stl")},
      {"--convert", coloured, coloured},
      {"--convert", coloured, folder.File("link.ply")},
      {"--convert", folder.File("link.ply"), "./coloured.ply"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {c.command, c.input, c.output};
    // --thumbnail takes a size after its two files. Without it the run could fail for its argument
    // count and never reach the comparison of the two names.
    if (c.command == "--thumbnail") arguments.push_back("64");
    const Outcome run = Ketmo(arguments, kWithoutDisplay);
    EXPECT_EQ(run.status, 2) << Joined(arguments) << run.err;
    // The whole of standard error is compared, so neither a second message nor a short usage may
    // follow, and a link or relative path must not be replaced by the file it leads to.
    EXPECT_EQ(run.err, "ketmo: cannot write " + c.output + ": it is the input file " + c.input + "\n");
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_EQ(ReadFileBytes(flag.stl), stlBytes);
  EXPECT_EQ(ReadFileBytes(picture), pngBytes);
  EXPECT_EQ(ReadFileBytes(coloured), plyBytes);
  // The refused --thumbnail of a file that does not exist must not have created it under either
  // spelling.
  EXPECT_FALSE(std::filesystem::exists(folder.File("absent.stl")));

  // Among several pairs, one over its input stops them all before any is read.
  const std::string copy = folder.File("copy.obj");
  // Two pairs in one command: flag.stl to copy.obj, which would be fine alone, then coloured.ply
  // onto itself.
  const Outcome pairs = Ketmo({"--convert", flag.stl, copy, coloured, coloured});
  EXPECT_EQ(pairs.status, 2) << pairs.err;
  // If each pair were checked only when its turn came, the first would already have been converted
  // and copy.obj would be there.
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_EQ(ReadFileBytes(coloured), plyBytes);
}

// A binary STL that says it holds no facet.
std::string EmptyBinaryStl() { return std::string(80, ' ') + std::string(4, '\0'); }

// The seed is fixed, so every run of the tests gets the same bytes and a failure can be repeated.
// The cast keeps the low eight bits of each number drawn.
std::string RandomBytes(size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = char(random());
  return bytes;
}

// Five files with a .wrl name go through five commands each. Four of them are not VRML by their
// contents, the fifth is VRML with a shape but no mesh, and the two kinds must be told apart by
// the reason in the message.
TEST(CommandLineInputs, WhatIsNoVrmlMeshCannotBeReadAndNothingIsWrittenFromIt) {
  TempDir folder;
  const FlagFiles flag(folder);
  // The renamed STL is a good mesh under the wrong ending, so the case shows that a .wrl name is
  // not answered by trying another format. Its name also holds a space, which must come through
  // unchanged in the message.
  const struct {
    std::string name, bytes, reason;
  } files[] = {
      {"text.wrl", "Shopping list\nmilk\n", "not a VRML 2.0 file that Ketmo reads"},
      {"zero.wrl", "", "not a VRML 2.0 file that Ketmo reads"},
      {"random.wrl", RandomBytes(5000), "not a VRML 2.0 file that Ketmo reads"},
      {"renamed stl.wrl", ReadFileBytes(flag.stl), "not a VRML 2.0 file that Ketmo reads"},
      {"shapeless.wrl", "#VRML V2.0 utf8\nShape { geometry Box { size 1 1 1 } }\n", "holds no mesh"},
  };
  for (const auto& file : files) {
    const std::string in = folder.Write(file.name, file.bytes);
    const std::string expected = "ketmo: cannot read " + in + ": " + file.reason + "\n";
    const std::string converted = folder.File("converted.stl"), thumbnail = folder.File("thumbnail.png");
    // The commands that write nothing and those that would write a file must fail alike. The first
    // list spells out its type because the loop cannot deduce one from bare braces.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--check", in}, {"--check", in, "--json"}, {"--info", in},
          {"--convert", in, converted}, {"--thumbnail", in, thumbnail, "64"}}) {
      const Outcome run = Ketmo(arguments, kWithoutDisplay);
      EXPECT_EQ(run.status, 1) << Joined(arguments);
      // An exact comparison: one line with the path and the reason, the same for every command,
      // and no usage text after it.
      EXPECT_EQ(run.err, expected) << Joined(arguments);
      EXPECT_TRUE(run.out.empty()) << Joined(arguments) << run.out;
    }
    // The output names are the same for every input, so a file left behind by one input would also
    // fail the checks of those after it.
    EXPECT_FALSE(std::filesystem::exists(converted)) << file.name;
    EXPECT_FALSE(std::filesystem::exists(thumbnail)) << file.name;
  }
}

// An empty mesh is readable, so --check reports it as a defect with status 4, whereas --thumbnail
// has nothing to draw and fails with status 1, as for a file it cannot read.
TEST(CommandLineInputs, AMeshWithoutElementsIsADefectAndGetsNoThumbnail) {
  TempDir folder;
  const std::string empty = folder.Write("empty.stl", EmptyBinaryStl());
  const Outcome text = Ketmo({"--check", empty});
  EXPECT_EQ(text.status, 4) << text.err;
  // The line breaks on both sides make sure that the words stand on a line of their own.
  EXPECT_NE(text.out.find("\nno elements\n"), std::string::npos) << text.out;
  const Outcome json = Ketmo({"--check", empty, "--json"});
  EXPECT_EQ(json.status, 4) << json.err;
  // Output that is no JSON gives an empty object here. The defaults passed below are each the
  // wrong answer (-1, true, false), so a missing key fails the test instead of passing for the
  // expected value.
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(object["elements"].toInt(-1), 0);
  EXPECT_FALSE(object["sound"].toBool(true));
  EXPECT_TRUE(object["no_elements"].toBool(false));

  const std::string thumbnail = folder.File("thumbnail.png");
  const Outcome run = Ketmo({"--thumbnail", empty, thumbnail, "64"}, kWithoutDisplay);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ketmo: cannot read " + empty + ": holds no elements\n");
  EXPECT_FALSE(std::filesystem::exists(thumbnail));

  // A sound mesh still checks as sound.
  const FlagFiles flag(folder);
  const std::string closed = folder.File("tetrahedron.wrl");
  // Each of the six edges belongs to two faces that run along it in opposite directions: {0, 2, 1}
  // goes from 1 to 0 and {0, 1, 3} from 0 to 1. That leaves no open or inconsistent edge to
  // report.
  MeshModel tetrahedron = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
  ASSERT_EQ(WriteVrml(closed.c_str(), tetrahedron), 0);
  FreeMesh(tetrahedron);
  EXPECT_EQ(Ketmo({"--check", closed}).status, 0);
}

// Runs a shell command line (bash, for <(...)) with the program as $KETMO.
Outcome Shell(const std::string& command) {
  // Holds the script and both output files of this one run, apart from the folder under test, so
  // that they do not show up among its files.
  TempDir streams;
  const std::string out = streams.File("out"), err = streams.File("err"), script = streams.File("script");
  {
    // The command goes into a file because it has quotes, parentheses and redirections of its own,
    // which would otherwise need escaping inside the line given to std::system. The file must be
    // closed before bash starts, or the text could still sit in the stream's buffer.
    std::FILE* file = std::fopen(script.c_str(), "w");
    std::fputs(command.c_str(), file);
    std::fclose(file);
  }
  // std::system uses sh, which need not know <(...), so the line starts bash by name. KETMO is set
  // for that one process and reaches the script through its environment.
  const std::string line = "KETMO='" KETMO_PROGRAM "' bash '" + script + "' > '" + out + "' 2> '" + err + "'";
  const int status = std::system(line.c_str());
  // The status is that of the script's last foreground command, the program itself in the commands
  // used here; -1 stands for a shell that did not exit normally.
  return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(out), ReadFileBytes(err)};
}

// The reading of the plain file is the yardstick: input that cannot be rewound or measured in
// advance has to give the same counts and the same picture.
TEST(CommandLineInputs, AMeshFromAPipeOrAFifoReadsAsFromItsFile) {
  TempDir folder;
  ASSERT_EQ(chdir(folder.Path().c_str()), 0);  // the shell's folder
  const FlagFiles flag(folder);
  const Outcome fromFile = Ketmo({"--info", flag.stl});
  ASSERT_EQ(fromFile.status, 0);
  // Cuts out the part from "nodes:" up to "read in:", so what stands before the counts and from
  // "read in:" on plays no part in the comparison.
  const std::string counts = fromFile.out.substr(fromFile.out.find("nodes:"), fromFile.out.find("read in:") -
                                                                                  fromFile.out.find("nodes:"));
  // Makes sure that the cut really holds the counts: the flag's quadrilateral as two triangles,
  // plus its own triangle. An empty cut would be found in any output.
  ASSERT_NE(counts.find("elements: 3"), std::string::npos) << counts;

  // Standard input that is a pipe.
  const Outcome piped = KetmoFedByPipe({"--info", "/dev/stdin"}, ReadFileBytes(flag.stl));
  // /dev/stdin has no ending that names a format, so the contents have to show that this is STL.
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_NE(piped.out.find(counts), std::string::npos) << piped.out;

  // A shell's process substitution and FIFOs named with and without an ending.
  const std::string fifo = folder.File("fifo"), vrmlFifo = folder.File("fifo.wrl");
  // One FIFO has no ending and will carry STL, the other ends in .wrl and will carry VRML.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(vrmlFifo.c_str(), 0600), 0);
  // The writer to a FIFO runs in the background and starts late, so the program is normally
  // already waiting in its open. Opening a FIFO blocks until the other end is opened too; a writer
  // in the foreground would wait for a reader that is never started.
  const struct {
    std::string command, elements;
  } commands[] = {
      {"\"$KETMO\" --check <(cat " + flag.stl + ") --json", "\"elements\": 3"},
      {"(sleep 0.3; cat " + flag.stl + " > " + fifo + ") & \"$KETMO\" --info " + fifo, "elements: 3"},
      // The VRML flag is one quadrilateral and one triangle.
      {"(sleep 0.3; cat " + flag.wrl + " > " + vrmlFifo + ") & \"$KETMO\" --info " + vrmlFifo, "elements: 2"},
  };
  for (const auto& c : commands) {
    const Outcome run = Shell(c.command);
    // Status 4 is accepted because --check may report the flag's open border as a defect; either
    // status means that the mesh was read.
    EXPECT_TRUE(run.status == 0 || run.status == 4) << c.command << "\n" << run.err;
    EXPECT_TRUE(run.err.empty()) << c.command << "\n" << run.err;
    EXPECT_NE(run.out.find(c.elements), std::string::npos) << c.command << "\n" << run.out;
  }
  // Through a pipe, a thumbnail is the same picture as from the file.
  const std::string fromPipe = folder.File("pipe.png"), direct = folder.File("file.png");
  // The picture drawn straight from the file, with the same size and the same environment as the
  // piped one, so that only the way the input arrives differs.
  ASSERT_EQ(Ketmo({"--thumbnail", flag.stl, direct, "96"}, kWithoutDisplay).status, 0);
  const Outcome thumbnail = KetmoFedByPipe({"--thumbnail", "/dev/stdin", fromPipe, "96"}, ReadFileBytes(flag.stl),
                                           kWithoutDisplay);
  ASSERT_EQ(thumbnail.status, 0) << thumbnail.err;
  // Compares the decoded images, not the bytes of the PNG files.
  EXPECT_EQ(QImage(QString::fromStdString(fromPipe)), QImage(QString::fromStdString(direct)));
  // What comes through the pipe is still judged by its contents.
  const Outcome broken = KetmoFedByPipe({"--info", "/dev/stdin"}, "solid x\nfacet normal 0 0 1\n");
  // The text starts like an ASCII STL but stops before the first vertex, so it must fail as
  // unreadable and not pass as an empty mesh.
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err, "ketmo: cannot read /dev/stdin: not an ASCII or binary STL file that Ketmo reads\n");
}

// --info without a file is the usage error. The first line has to say what is wrong, and the short
// usage after it must name all five commands while the whole message stays within four lines.
TEST(CommandLineInputs, TheShortUsageOfAUsageErrorNamesEveryCommand) {
  const Outcome run = Ketmo({"--info"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(FirstLine(run.err), "ketmo: --info takes one file");
  // Leaves out the first line, which names --info itself and would otherwise satisfy the search
  // for that command.
  const std::string usage = run.err.substr(run.err.find('\n') + 1);
  for (const char* command : {"--convert", "--render", "--thumbnail", "--info", "--check"}) {
    EXPECT_NE(usage.find(command), std::string::npos) << command << " missing from\n" << usage;
  }
  EXPECT_LE(Lines(run.err), 4);
}

}  // namespace

namespace {

// Every folder the program might use for scratch or cache files is either unset or a fresh one
// that is counted afterwards, so a leftover file shows up as an entry too many. An empty value in
// the list removes the variable.
TEST(CommandLineInputs, DrawingWithoutADisplayLeavesNothingButItsPictureAndSaysNothing) {
  TempDir folder, temporary, home;
  const FlagFiles flag(folder);
  // A session without a runtime folder, as a file manager's sandbox or cron
  // runs the program, and a temporary folder and home of its own to watch.
  const Environment environment = {{"DISPLAY", ""},         {"WAYLAND_DISPLAY", ""},
                                   {"XDG_RUNTIME_DIR", ""}, {"TMPDIR", temporary.Path()},
                                   {"HOME", home.Path()},   {"XDG_CACHE_HOME", ""}};
  const std::string thumbnail = folder.File("thumbnail.png"), picture = folder.File("picture.png");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--thumbnail", flag.stl, thumbnail, "64"},
        std::vector<std::string>{"--render", flag.wrl, picture, "--size", "80x60"}}) {
    const Outcome run = Ketmo(arguments, environment);
    EXPECT_EQ(run.status, 0) << Joined(arguments) << run.err;
    // A warning from the graphics libraries would appear here too, so both streams must be empty
    // even though the run succeeds.
    EXPECT_EQ(run.err, "") << Joined(arguments);
    EXPECT_EQ(run.out, "") << Joined(arguments);
  }
  EXPECT_TRUE(std::filesystem::exists(thumbnail));
  EXPECT_TRUE(std::filesystem::exists(picture));
  EXPECT_EQ(folder.EntryCount(), 4);  // the two meshes and the two pictures
  EXPECT_EQ(temporary.EntryCount(), 0);
  EXPECT_EQ(home.EntryCount(), 0);
}

}  // namespace

namespace {

// The path is mesh, VRML, each other format, then --info on the result. Element counts show what a
// format does to the quadrilateral, and the bounds show whether the coordinates kept their digits.
TEST(CommandLineInputs, ConvertWritesEveryFormatByItsEndingAndReadsItBackWithTheSameMesh) {
  TempDir folder;
  // Coordinates that seven digits would not keep; a triangle and a quadrilateral.
  MeshModel mesh = MakeMesh({{0.1 + 0.2, 0, 1000.0005}, {1, 1e-7, 0}, {1, 1, 0}, {0, 1, 12345.678}, {2, 0.5, 0}},
                            {{0, 1, 2, 3}, {1, 4, 2}});
  const std::string source = folder.File("source.wrl");
  ASSERT_EQ(WriteVrml(source.c_str(), mesh), 0);
  FreeMesh(mesh);
  // The yardstick is what --info says of the VRML source, so source and results pass through the
  // same printing of numbers.
  const Outcome sourceInfo = Ketmo({"--info", source});
  // Cuts out the text from "bounds:" to the end of its line. The highest z of this mesh is
  // 12345.678, which seven digits would turn into 12345.68.
  const auto bounds = [](const std::string& info) { return info.substr(info.find("bounds:"), info.find('\n', info.find("bounds:")) - info.find("bounds:")); };
  // OUT.OFF is in capitals to show that the case of the ending does not matter. STL splits the
  // quadrilateral in two, which with the triangle makes 3 elements instead of 2.
  const struct {
    std::string name;
    std::vector<std::string> extra;
    std::string elements;  // the quadrilateral stays one, except where the format splits it
  } outputs[] = {
      {"out.obj", {}, "elements: 2"}, {"out.ply", {}, "elements: 2"}, {"OUT.OFF", {}, "elements: 2"},
      {"out.stl", {}, "elements: 3"}, {"binary.stl", {"--binary"}, "elements: 3"},
  };
  for (const auto& o : outputs) {
    std::vector<std::string> arguments = {"--convert", source, folder.File(o.name)};
    arguments.insert(arguments.end(), o.extra.begin(), o.extra.end());
    const Outcome convert = Ketmo(arguments);
    ASSERT_EQ(convert.status, 0) << Joined(arguments) << convert.err;
    const Outcome info = Ketmo({"--info", folder.File(o.name)});
    ASSERT_EQ(info.status, 0) << o.name << info.err;
    EXPECT_NE(info.out.find(o.elements), std::string::npos) << o.name << "\n" << info.out;
    // Binary STL keeps floats, the format's own precision; the others every digit.
    if (o.extra.empty()) {
      EXPECT_EQ(bounds(info.out), bounds(sourceInfo.out)) << o.name;
    }
  }
  // ASCII STL begins with "solid", so a binary header with the same start could be taken for text.
  EXPECT_NE(ReadFileBytes(folder.File("binary.stl")).substr(0, 5), "solid");
}

}  // namespace

namespace {

// A face that cannot be used is counted and the rest of the mesh is kept, while a file whose
// structure is wrong is refused with a single line that starts with its path.
TEST(CommandLineInputs, InfoShowsA3mfUnitAndTheFacesSkippedAndAHostileFileSaysWhy) {
  TempDir folder;
  // The second face names two corners only, so one element remains and one face is skipped.
  const std::string obj = folder.Write("part.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2\n");
  const Outcome info = Ketmo({"--info", obj});
  EXPECT_EQ(info.status, 0) << info.err;
  // The line break after the number keeps "elements: 10" from matching.
  EXPECT_NE(info.out.find("elements: 1\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("skipped faces: 1"), std::string::npos) << info.out;
  const std::string threemf = folder.File("part.3mf");
  ASSERT_EQ(Ketmo({"--convert", obj, threemf}).status, 0);
  const Outcome package = Ketmo({"--info", threemf});
  EXPECT_EQ(package.status, 0) << package.err;
  EXPECT_NE(package.out.find("unit: millimeter"), std::string::npos) << package.out;

  // OBJ counts its vertices from 1, so index 0 names none. The PLY announces 2000000000 vertices
  // of 12 bytes, about 24 GB, and then ends; the OFF announces three vertices and gives two; the
  // last file has only the first four bytes of a zip archive right. An empty reason leaves the
  // wording open.
  const struct {
    std::string name, bytes, reason;
  } hostile[] = {
      {"zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "line 4: face index 0"},
      {"lying.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\n"
                    "property float z\nend_header\n", ""},
      {"short.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n", ""},
      {"notzip.3mf", "PK\x03\x04 this is no zip archive", ""},
  };
  for (const auto& h : hostile) {
    const std::string path = folder.Write(h.name, h.bytes);
    const Outcome run = Ketmo({"--info", path});
    EXPECT_EQ(run.status, 1) << h.name;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(run.err.rfind("ketmo: cannot read " + path + ": ", 0), 0u) << run.err;
    if (!h.reason.empty()) {
      EXPECT_NE(run.err.find(h.reason), std::string::npos) << run.err;
    }
  }
}

}  // namespace

namespace {

// A closed prism over a regular polygon of `corners` corners in VRML.
std::string PrismVrml(int corners) { return "#VRML V2.0 utf8\n" + PrismVrmlBlocks(corners); }

// The prisms must come out closed with nothing skipped; the other files each lose one face, and
// every reader has to report that loss in the same words.
TEST(CommandLineInputs, ALongVrmlFaceClosesItsPrismAndEveryReaderSaysHowManyFacesItSkipped) {
  TempDir folder;
  // A reader that cut a face short after some number of corners would leave open edges here.
  for (int corners : {11, 40}) {
    const std::string prism = folder.Write("prism" + std::to_string(corners) + ".wrl", PrismVrml(corners));
    const Outcome check = Ketmo({"--check", prism});
    EXPECT_EQ(check.status, 0) << corners << "\n" << check.out << check.err;
    EXPECT_NE(check.out.find("open edges: 0\n"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("skipped faces"), std::string::npos) << check.out;
  }

  // A tetrahedron whose last face names two corners only: its three open
  // edges come from a face the file holds but the mesh cannot.
  const std::string quad = "0 0 0\n1 0 0\n0 1 0\n0 0 1\n";
  // The same tetrahedron in five formats, with three good faces and a fourth that has only two
  // corners. OBJ indices are one higher because they count from 1, and OFF and PLY rows begin with
  // their number of corners, so "2 1 2" is a face of two.
  const struct {
    std::string name, bytes;
  } files[] = {
      {"two.wrl", "#VRML V2.0 utf8\npoint [\n" + quad + "]\ncoordIndex [\n0 2 1 -1\n0 1 3 -1\n0 3 2 -1\n1 2 -1\n]\n"},
      {"two.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3\n"},
      {"two.off", "OFF\n4 4 0\n" + quad + "3 0 2 1\n3 0 1 3\n3 0 3 2\n2 1 2\n"},
      {"two.ply", "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                  "element face 4\nproperty list uchar int vertex_indices\nend_header\n" + quad +
                      "3 0 2 1\n3 0 1 3\n3 0 3 2\n2 1 2\n"},
      // The input ends inside the fourth facet.
      {"two.stl", "solid t\nfacet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 0 1 0\nvertex 1 0 0\nendloop\nendfacet\n"
                  "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 1\nendloop\nendfacet\n"
                  "facet normal 0 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 1\nvertex 0 1 0\nendloop\nendfacet\n"
                  "facet normal 0 0 0\nouter loop\nvertex 1 0 0\nvertex 0 1 0\n"},
  };
  for (const auto& f : files) {
    const std::string path = folder.Write(f.name, f.bytes);
    const Outcome info = Ketmo({"--info", path});
    EXPECT_EQ(info.status, 0) << f.name << info.err;
    EXPECT_NE(info.out.find("elements: 3\n"), std::string::npos) << f.name << "\n" << info.out;
    EXPECT_NE(info.out.find("skipped faces: 1 (fewer than three corners)\n"), std::string::npos) << f.name << "\n"
                                                                                                  << info.out;
    const Outcome check = Ketmo({"--check", path});
    EXPECT_EQ(check.status, 4) << f.name;
    // The face that is missing is 1 2 3. Its edges 1-2, 2-3 and 3-1 each keep one neighbour, which
    // makes three open edges.
    EXPECT_NE(check.out.find("open edges: 3\n"), std::string::npos) << f.name << "\n" << check.out;
    EXPECT_NE(check.out.find("skipped faces: 1 (fewer than three corners)\n"), std::string::npos) << f.name << "\n"
                                                                                                   << check.out;
    const Outcome json = Ketmo({"--check", path, "--json"});
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    // The default of -1 tells a missing key from a count.
    EXPECT_EQ(object["skipped_faces"].toInteger(-1), 1) << f.name << "\n" << json.out;
    EXPECT_EQ(object["open_edges"].toInteger(-1), 3) << f.name;
  }
}

}  // namespace
