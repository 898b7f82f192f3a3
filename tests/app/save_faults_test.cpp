// Save data when the disk fails it or the name is a symbolic link: what the
// user is told and what stays on disk.
#include <sys/stat.h>
#include <unistd.h>

#include "app_fixture.h"
#include "mesh/stl_reader.h"
#include "res/commands.h"
#include "support/file_size_limit.h"

namespace {

TEST_F(AppTest, SaveDataOntoAFullDiskSaysSoAndKeepsTheOldFile) {
  CMainFrame* frame = Start();
  Open(WriteSquare("quad.wrl", true));
  const std::string old = folder.Write("keep.stl", "the old content");
  desktop.AnswerSave(old, 1);
  {
    FileSizeLimit full(64);  // the square's STL needs several hundred bytes
    frame->RunCommand(ID_SAVE_DATA);
  }
  EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{"ﾌｧｲﾙを作成することが出来ません。"});
  EXPECT_EQ(ReadFileBytes(old), "the old content");
  EXPECT_EQ(folder.EntryCount(), 2);  // quad.wrl and keep.stl: no temporary file
  EXPECT_EQ(ActiveView()->m_title, "quad.wrl");
}

TEST_F(AppTest, SaveDataThroughASymbolicLinkWritesTheFileItNames) {
  CMainFrame* frame = Start();
  Open(WriteSquare("quad.wrl", true));
  const std::string real = folder.Write("real.stl", "the old content");
  const std::string link = folder.File("link.stl");
  ASSERT_EQ(symlink("real.stl", link.c_str()), 0);
  desktop.AnswerSave(link, 1);
  frame->RunCommand(ID_SAVE_DATA);
  EXPECT_TRUE(desktop.messages.empty());
  struct stat info {};
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  MeshModel back;
  EXPECT_EQ(ReadStl(real.c_str(), back), 0);
  EXPECT_EQ(back.elementCount, 2);  // the square's two triangles
  FreeMesh(back);
}

TEST_F(AppTest, ANameTheDialogCouldNotCarryIsNeitherReadNorWritten) {
  CMainFrame* frame = Start();
  Open(WriteSquare("quad.wrl", true));
  // What the dialog made of a name that is not UTF-8: the replacement
  // character's bytes, which name another file (here, one that exists).
  const std::string other = WriteSquare("sjis_\xef\xbf\xbdV.stl", false);
  const struct {
    int command;
    int filter;
    const char* message;
  } cases[] = {
      {ID_FILE_OPEN, 1, "ﾌｧｲﾙを読み込むことが出来ませんでした"},
      {ID_SAVE_DATA, 1, "ﾌｧｲﾙを作成することが出来ません。"},
      {ID_SAVE_DATA, 2, "ﾌｧｲﾙを作成することが出来ません。"},
      {ID_FILE_SAVE, 1, "ﾌｧｲﾙを作成することが出来ません。"},
  };
  const std::string before = ReadFileBytes(other);
  for (const auto& c : cases) {
    desktop.messages.clear();
    ketmo::FileDialogResult unusable{true, other, c.filter};
    unusable.unusableName = true;
    desktop.fileDialogAnswers.push_back(unusable);
    frame->RunCommand(c.command);
    EXPECT_EQ(desktop.MessageTexts(), std::vector<std::string>{c.message}) << c.command;
  }
  EXPECT_EQ(ActiveView()->m_model.elementCount, 1);  // still the quadrilateral
  EXPECT_EQ(ActiveView()->m_title, "quad.wrl");
  EXPECT_EQ(ReadFileBytes(other), before);
  EXPECT_EQ(folder.EntryCount(), 2);  // nothing written beside it
}

}  // namespace
