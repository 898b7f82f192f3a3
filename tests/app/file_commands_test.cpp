// Open and Save data as a user meets them, the titles they leave and the
// counts in the status bar.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app_fixture.h"
#include "mesh/mesh_formats.h"
#include "mesh/stl_reader.h"
#include "mesh/threemf_writer.h"
#include "mesh/zeroed_storage.h"
#include "mesh/vrml_reader.h"
#include "res/commands.h"

namespace {

// Expected after every load that fails here, whether the file is broken, absent, misnamed or
// memory ran out. The text is compared exactly, half-width katakana included.
constexpr char kLoadFailed[] = "ﾌｧｲﾙを読み込むことが出来ませんでした";

}  // namespace

// Writes the same square under different names and lets the element count and the title show which
// reader took it. The dialog request is checked once, from the last case.
TEST_F(AppTest, OpenShowsTheOpenDialogAndReadsByExtensionIgnoringCaseElseByContent) {
  Start();
  struct Case {
    std::string name;
    bool vrml;
    // The square is two triangles as STL and one quadrilateral as VRML, so the count also tells
    // which reader ran.
    int32_t elements;  // 0: the load fails
  };
  const Case cases[] = {
      {"upper.STL", false, 2}, {"mixed.Wrl", true, 1},    {"plain.stl", false, 2},
      // A name that names no format is read by what it holds; an ending that names one is believed.
      {"noextension", false, 2}, {"backup.wrl.bak", true, 1}, {"vrml-named.stl", true, 0},
  };
  for (const Case& c : cases) {
    // A failed load keeps the mesh already shown, so without a new work area the last case would
    // find the one element of backup.wrl.bak instead of 0.
    app->OnFileNew();
    desktop.messages.clear();
    Open(WriteSquare(c.name, c.vrml));
    CKetmoView* view = ActiveView();
    EXPECT_EQ(view->m_model.elementCount, c.elements) << c.name;
    if (c.elements > 0) {
      EXPECT_TRUE(desktop.messages.empty()) << c.name;
      EXPECT_EQ(view->m_title, c.name);
    } else {
      EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{kLoadFailed}) << c.name;
      EXPECT_EQ(view->m_title, "newfile");
    }
  }
  const ketmo::FileDialogRequest& request = desktop.fileDialogs.back();
  EXPECT_FALSE(request.save);
  EXPECT_EQ(request.title, "ﾃﾞｰﾀを開く");
  // Every readable format first, the two formats as they have always been second, then each alone.
  const std::vector<std::pair<std::string, std::string>> filters = {
      {"stl,vrml,obj,ply,off,3mf file", "*.stl;*.wrl;*.obj;*.ply;*.off;*.3mf"},
      {"stl,vrml file", "*.stl;*.wrl"},
      {"STL (*.stl)", "*.stl"},
      {"VRML (*.wrl)", "*.wrl"},
      {"OBJ (*.obj)", "*.obj"},
      {"PLY (*.ply)", "*.ply"},
      {"OFF (*.off)", "*.off"},
      {"3MF (*.3mf)", "*.3mf"}};
  // Stops the test on a wrong count, since the loop below would otherwise index past the end of a
  // shorter list.
  ASSERT_EQ(request.filters.size(), filters.size());
  for (size_t i = 0; i < filters.size(); ++i) {
    EXPECT_EQ(request.filters[i].name, filters[i].first);
    EXPECT_EQ(request.filters[i].pattern, filters[i].second);
  }
}

TEST_F(AppTest, OpensAPathWithJapaneseCharactersAndSpaces) {
  CMainFrame* frame = Start();
  // Made first because the square is written inside it.
  std::filesystem::create_directory(folder.File("メッシュ データ"));
  const std::string path = WriteSquare("メッシュ データ/正方形 1.stl", false);
  Open(path);
  EXPECT_EQ(ActiveView()->m_model.elementCount, 2);
  EXPECT_EQ(ActiveView()->m_title, "正方形 1.stl");
  // The view's own title is expected as soon as Open returns; the window's title may follow later,
  // so it is retried while events are processed.
  QTRY_COMPARE(frame->ActiveChild()->windowTitle().toStdString(), std::string("正方形 1.stl"));
}

// Three loads that bring no mesh, one cancelled and two failing, must leave the loaded square as
// it was. Only the two failures may show a message.
TEST_F(AppTest, CancelAndAFailedLoadKeepTheMeshTitleAndCounts) {
  CMainFrame* frame = Start();
  Open(WriteSquare("square.stl", false));
  QTRY_COMPARE(frame->ActiveChild()->windowTitle(), QString("square.stl"));
  CKetmoView* view = ActiveView();

  // Answers are queued before the command, because the fake takes them out while the dialog runs
  // inside RunCommand.
  desktop.CancelFileDialog();
  frame->RunCommand(ID_FILE_OPEN);
  // The text stops after its facet line, before any vertex.
  const std::string broken = folder.Write("broken.stl", std::string("solid x\nfacet normal 0 0 1\n"));
  Open(broken);
  Open(folder.File("absent.wrl"));

  EXPECT_EQ(desktop.MessageTexts(), (std::vector<std::string>{kLoadFailed, kLoadFailed}));
  EXPECT_EQ(view->m_model.elementCount, 2);
  EXPECT_EQ(view->m_title, "square.stl");
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000002");
  EXPECT_TRUE(Enabled(ID_SAVE_DATA));
  const QImage picture = view->grabFramebuffer();
  const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
  EXPECT_GT(middle.blue(), 150);
  // Blue alone would not prove the square is still drawn, as the white background is just as blue;
  // the low red rules the background out.
  EXPECT_LT(middle.red(), 60);
}

TEST_F(AppTest, StatusBarShowsTheCountsOfTheActivatedWorkArea) {
  CMainFrame* frame = Start();
  Open(WriteSquare("square.stl", false));
  // Kept now, because ActiveChild() returns the new work area once ID_FILE_NEW has run.
  CChildFrame* stlArea = frame->ActiveChild();
  frame->RunCommand(ID_FILE_NEW);
  Open(WriteSquare("quad.wrl", true));
  CChildFrame* wrlArea = frame->ActiveChild();
  EXPECT_EQ(Pane(ID_INDICATOR_NODES).toStdString(), "節点：00000004");
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000001");

  // Activation alone has to refresh the panes. The STL square counts 6 nodes, three for each of
  // its two triangles, where the VRML one has 4, so stale numbers would show.
  frame->MdiArea()->setActiveSubWindow(stlArea);
  EXPECT_EQ(Pane(ID_INDICATOR_NODES).toStdString(), "節点：00000006");
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000002");
  frame->MdiArea()->setActiveSubWindow(wrlArea);
  EXPECT_EQ(Pane(ID_INDICATOR_NODES).toStdString(), "節点：00000004");

  // Counts of nine digits are shown whole.
  CKetmoView* view = wrlArea->View();
  // Only the two counts are altered below, not the arrays behind them, so the model has to be put
  // back before anything walks its nodes or elements.
  const MeshModel kept = view->m_model;
  view->m_model.nodeCount = 1234;
  view->m_model.elementCount = 123456789;
  view->UpdateStatusCounts();
  EXPECT_EQ(Pane(ID_INDICATOR_NODES).toStdString(), "節点：00001234");
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：123456789");
  view->m_model = kept;
}

TEST_F(AppTest, SaveDataWritesTheChosenTypeUnderItsExtension) {
  CMainFrame* frame = Start();
  Open(WriteSquare("quad.wrl", true));
  CKetmoView* view = ActiveView();

  struct Case {
    std::string typed;
    // Counted from 1 in the order of the dialog's types: 1 is STL, 2 VRML, 3 binary STL and so on
    // up to 7, 3MF.
    int filter;
    std::string written;
  };
  // The chosen type wins over the typed ending. Only the last ending is replaced, so two.dots.txt
  // saved as type 2 becomes two.dots.wrl, and a name without one gets it added.
  const Case cases[] = {
      {"out.stl", 2, "out.wrl"},
      {"out2.wrl", 1, "out2.stl"},
      {"bare", 1, "bare.stl"},
      {"two.dots.txt", 2, "two.dots.wrl"},
      {"binary", 3, "binary.stl"},
      {"shape.stl", 4, "shape.obj"},
      {"shape", 5, "shape.ply"},
      {"shape", 6, "shape.off"},
      {"shape", 7, "shape.3mf"},
  };
  // All cases save from the same view. Saving as STL must not split the mesh on show: out2.stl
  // comes back as two triangles, yet shape.obj, saved later, still as one quadrilateral.
  for (const Case& c : cases) {
    desktop.AnswerSave(folder.File(c.typed), c.filter);
    frame->RunCommand(ID_SAVE_DATA);
    EXPECT_EQ(view->m_title, c.written);
    // Nothing may be left under the name as typed when the type has changed it.
    EXPECT_FALSE(std::filesystem::exists(folder.File(c.typed)) && c.typed != c.written) << c.typed;
    MeshModel back;
    const std::string path = folder.File(c.written);
    EXPECT_EQ(ketmo::ReadMeshFile(path.c_str(), back), 0) << c.written;
    // STL and 3MF keep triangles only: the quadrilateral comes back as two.
    const bool triangles = c.filter == 1 || c.filter == 3 || c.filter == 7;
    EXPECT_EQ(back.elementCount, triangles ? 2 : 1) << c.written;
    FreeMesh(back);
  }
  const ketmo::FileDialogRequest& request = desktop.fileDialogs.back();
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.title, "ﾃﾞｰﾀの保存");
  // The two types as they have always been first, then the others.
  std::vector<std::string> names;
  for (const ketmo::FileFilter& filter : request.filters) names.push_back(filter.name);
  EXPECT_EQ(names, (std::vector<std::string>{"STL (*.stl)", "VRML (*.wrl)", "binary STL (*.stl)", "OBJ (*.obj)",
                                             "PLY (*.ply)", "OFF (*.off)", "3MF (*.3mf)"}));
  // Runs parallel to the names above; .stl stands twice because text and binary STL share it.
  EXPECT_EQ(request.filterExtensions,
            (std::vector<std::string>{".stl", ".wrl", ".stl", ".obj", ".ply", ".off", ".3mf"}));
  EXPECT_TRUE(desktop.messages.empty());
}

// The unit a 3MF part is in belongs to its mesh: an edit keeps it and Save
// data writes it; a mesh from a format without units is saved in millimetres.
TEST_F(AppTest, SaveDataWritesA3mfPartInTheUnitItWasReadIn) {
  CMainFrame* frame = Start();
  // The square in inches is written and freed before the program opens the file, so the unit can
  // reach the view only through the file.
  MeshModel square = FrontSquare();
  square.unit = LengthUnit::kInch;
  const std::string inches = folder.File("inches.3mf");
  ASSERT_EQ(Write3mf(inches.c_str(), square), 0);
  FreeMesh(square);
  Open(inches);
  frame->RunCommand(ID_EDIT_FILL_HOLES);  // the square's rim: two more triangles
  // Makes sure the edit took place; otherwise the first case would only test an untouched mesh.
  ASSERT_EQ(ActiveView()->m_model.elementCount, 4);

  const struct {
    std::string opened;  // "" for the mesh as it stands
    std::string saved;
    LengthUnit unit;
  } cases[] = {
      {"", "edited.3mf", LengthUnit::kInch},
      {WriteSquare("square.stl", false), "from-stl.3mf", LengthUnit::kMillimeter},
  };
  for (const auto& c : cases) {
    if (!c.opened.empty()) Open(c.opened);
    desktop.AnswerSave(folder.File(c.saved), 7);
    frame->RunCommand(ID_SAVE_DATA);
    MeshModel back;
    const std::string path = folder.File(c.saved);
    ASSERT_EQ(ketmo::ReadMeshFile(path.c_str(), back), 0) << c.saved;
    EXPECT_EQ(back.unit, c.unit) << c.saved;
    EXPECT_EQ(back.elementCount, ActiveView()->m_model.elementCount) << c.saved;
    FreeMesh(back);
  }
}

TEST_F(AppTest, SaveDataOverTheFileItReadAsksFirstWhenTheFileHoldsMoreThanTheMesh) {
  CMainFrame* frame = Start();
  // Positions in the save dialog's list of types, counted from 1.
  constexpr int kPlyType = 5, kObjType = 4;
  // One triangle with a colour at each vertex: the mesh loads whole, and the colours are what
  // saving would lose.
  const std::string coloured = folder.Write(
      "coloured.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                      "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                      "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                      "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n3 0 1 2\n");
  const std::string bytes = ReadFileBytes(coloured);
  // The link is another path to the same file, so comparing names alone would miss it.
  std::filesystem::create_symlink(coloured, folder.File("link.ply"));
  Open(coloured);
  ASSERT_EQ(ActiveView()->m_model.elementCount, 1);
  const std::string question = "このﾌｧｲﾙの色は保存されず、失われます。\n上書きしますか？";

  // No, and the default answer, keep the file as it was, under its own name or a link's.
  desktop.AnswerSave(coloured, kPlyType);
  desktop.questionAnswers.push_back(ketmo::MessageAnswer::No);
  frame->RunCommand(ID_SAVE_DATA);
  // No answer is queued for this save, so the fake gives the box's default, which is No for
  // YesNoDefaultNo.
  desktop.AnswerSave(folder.File("link.ply"), kPlyType);
  frame->RunCommand(ID_SAVE_DATA);
  ASSERT_EQ(desktop.messages.size(), 2u);
  for (const auto& message : desktop.messages) {
    EXPECT_EQ(message.text, question);
    EXPECT_EQ(message.icon, ketmo::MessageIcon::Question);
    EXPECT_EQ(message.buttons, ketmo::MessageButtons::YesNoDefaultNo);
  }
  EXPECT_EQ(ReadFileBytes(coloured), bytes);

  // Saved elsewhere, nothing is lost: no question.
  desktop.AnswerSave(folder.File("copy.ply"), kPlyType);
  frame->RunCommand(ID_SAVE_DATA);
  EXPECT_EQ(desktop.messages.size(), 2u);

  // Yes writes; the file then holds the mesh alone, and saving over it again asks nothing.
  desktop.AnswerSave(coloured, kPlyType);
  desktop.questionAnswers.push_back(ketmo::MessageAnswer::Yes);
  frame->RunCommand(ID_SAVE_DATA);
  EXPECT_EQ(desktop.messages.size(), 3u);
  EXPECT_NE(ReadFileBytes(coloured), bytes);
  MeshModel back;
  MeshReadReport report;
  ASSERT_EQ(ketmo::ReadMeshFile(coloured.c_str(), back, nullptr, &report), 0);
  EXPECT_EQ(back.elementCount, 1);
  // The reader passed nothing over, so the colours are gone from the rewritten file.
  EXPECT_EQ(report.passedOver, 0u);
  FreeMesh(back);
  desktop.AnswerSave(coloured, kPlyType);
  frame->RunCommand(ID_SAVE_DATA);
  EXPECT_EQ(desktop.messages.size(), 3u);

  // A plain file of the program's own asks nothing; an OBJ with more names all it would lose.
  app->OnFileNew();
  const std::string plain = WriteSquare("plain.wrl", true);
  Open(plain);
  desktop.AnswerSave(plain, 2);
  frame->RunCommand(ID_SAVE_DATA);
  EXPECT_EQ(desktop.messages.size(), 3u);
  const std::string obj = folder.Write("textured.obj", "mtllib a.mtl\no square\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n"
                                                       "vn 0 0 1\nusemtl skin\nf 1/1/1 2/1/1 3/1/1\n");
  const std::string objBytes = ReadFileBytes(obj);
  Open(obj);
  // The queue of answers is empty again, so this question gets the default No and the file must
  // keep its bytes.
  desktop.AnswerSave(obj, kObjType);
  frame->RunCommand(ID_SAVE_DATA);
  ASSERT_EQ(desktop.messages.size(), 4u);
  EXPECT_EQ(desktop.messages.back().text,
            "このﾌｧｲﾙの法線、ﾃｸｽﾁｬ座標、材質、ｸﾞﾙｰﾌﾟとｵﾌﾞｼﾞｪｸﾄの名前は保存されず、失われます。\n上書きしますか？");
  EXPECT_EQ(ReadFileBytes(obj), objBytes);
}

TEST_F(AppTest, SaveDataThatCannotWriteSaysSoAndKeepsTheTitle) {
  CMainFrame* frame = Start();
  Open(WriteSquare("quad.wrl", true));
  // The folder does not exist, so the file cannot be created.
  desktop.AnswerSave(folder.File("no such folder/out.stl"), 1);
  frame->RunCommand(ID_SAVE_DATA);
  EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{"ﾌｧｲﾙを作成することが出来ません。"});
  EXPECT_EQ(ActiveView()->m_title, "quad.wrl");

  desktop.CancelFileDialog();
  frame->RunCommand(ID_SAVE_DATA);
  EXPECT_EQ(desktop.messages.size(), 1u);
  EXPECT_EQ(ActiveView()->m_title, "quad.wrl");
}

TEST_F(AppTest, OutOfMemoryWhileReadingIsShownAndKeepsTheMeshOnShow) {
  CMainFrame* frame = Start();
  Open(WriteSquare("quad.wrl", true));
  // Written before the failure is armed, so that the failing allocation is left for the load.
  const std::string square = WriteSquare("square.stl", false);
  ketmo::FailNextAllocationsForTesting(1);
  Open(square);
  // The shortage is reported first, then the load failure that follows from it.
  ASSERT_EQ(desktop.messages.size(), 2u);
  EXPECT_EQ(desktop.messages[0].text, "ﾒﾓﾘｰ不足です");
  EXPECT_EQ(desktop.messages[0].icon, ketmo::MessageIcon::Warning);
  EXPECT_EQ(desktop.messages[1].text, kLoadFailed);
  EXPECT_EQ(frame->ActiveView()->m_model.elementCount, 1);
  EXPECT_EQ(frame->ActiveView()->m_title, "quad.wrl");
  EXPECT_EQ(Pane(ID_INDICATOR_ELEMENTS).toStdString(), "要素：00000001");
}

namespace {

// Writes the bytes into the FIFO from another process after a pause, as a
// program at the other end of a pipe does.
pid_t FeedFifoLater(const std::string& fifo, const std::string& bytes) {
  // The child only feeds the FIFO, while the parent returns at once with its process id and must
  // wait for it later.
  const pid_t writer = fork();
  if (writer == 0) {
    usleep(300000);
    // Opening a FIFO for writing blocks until a reader has opened it, so the pause need not be
    // exact.
    const int fd = open(fifo.c_str(), O_WRONLY);
    const bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // Leaves without running the exit handlers and destructors that the child inherited from the
    // test program.
    _exit(written ? 0 : 1);
  }
  return writer;
}

}  // namespace

TEST_F(AppTest, OpenReadsMeshesFromFifosAndPipesAndRefusesWhatIsNoVrmlMesh) {
  Start();
  const std::string vrml = ReadFileBytes(WriteSquare("square.wrl", true));
  const std::string stl = ReadFileBytes(WriteSquare("square.stl", false));
  const std::string named = folder.File("fifo.wrl"), unnamed = folder.File("fifo");
  ASSERT_EQ(mkfifo(named.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(unnamed.c_str(), 0600), 0);
  const struct {
    std::string path, bytes;
    int32_t elements;
  } cases[] = {{named, vrml, 1}, {unnamed, stl, 2}};  // a name without an ending reads as STL
  for (const auto& c : cases) {
    app->OnFileNew();
    // Started before Open, which waits in this same thread for the bytes; the other way round
    // nobody would ever write them.
    const pid_t writer = FeedFifoLater(c.path, c.bytes);
    Open(c.path);
    int status = 0;
    // Collects the child only after Open has read. Waiting earlier would hang, as the writer
    // itself waits for a reader.
    waitpid(writer, &status, 0);
    EXPECT_TRUE(desktop.messages.empty()) << c.path;
    EXPECT_EQ(ActiveView()->m_model.elementCount, c.elements) << c.path;
  }

  // Text, nothing, or an STL file named .wrl is no mesh: the work area keeps what it shows.
  desktop.messages.clear();
  // Each load must fail and leave the two triangles that the last FIFO case brought in. The STL
  // bytes fail too, because the .wrl ending is believed over the content.
  for (const std::string& bytes : {std::string("notes\n"), std::string(), stl}) {
    Open(folder.Write("not vrml.wrl", bytes));
    EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{kLoadFailed});
    EXPECT_EQ(ActiveView()->m_model.elementCount, 2);
    desktop.messages.clear();
  }
}
