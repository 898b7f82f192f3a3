#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/safe_file_writer.h"
#include "support/temp_dir.h"
#include "support/without_privileges.h"

namespace {

bool Save(const std::string& path, const std::string& bytes) {
  ketmo::SafeFileWriter writer(path.c_str());
  return writer.Open() && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// Protected files and folders, each saved by a process that holds no rights
// beyond the permission bits.
TEST(SafeFileWriterFaults, ProtectedFilesAndFoldersRefuseOrAreWrittenInPlace) {
  const struct {
    const char* what;
    mode_t folderMode;
    bool folderOurs;
    int fileMode;  // -1: no file there yet
    bool fileOurs;
    bool saved;
    bool noStaging = false;  // the temporary folder refuses files as well
  } cases[] = {
      {"write-protected file in a writable folder", 0755, true, 0444, true, false},
      {"write-protected file in a protected folder", 0555, false, 0444, false, false},
      {"new file in a protected folder", 0555, false, -1, false, false},
      {"writable file in a protected folder", 0555, false, 0666, false, true},
      {"the same without a temporary folder", 0555, false, 0666, false, true, true},
      {"another user's writable file in a sticky folder", 01777, false, 0666, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    chmod(dir.Path().c_str(), 0755);
    const std::string folder = dir.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/target.stl";
    if (c.fileMode >= 0) {
      dir.Write("folder/target.stl", "old content");
      chmod(path.c_str(), mode_t(c.fileMode));
      if (c.fileOurs) {
        ASSERT_TRUE(WithoutPrivileges::Give(path));
      }
    }
    if (c.folderOurs) {
      ASSERT_TRUE(WithoutPrivileges::Give(folder));
    }
    chmod(folder.c_str(), c.folderMode);

    const int result = WithoutPrivileges::Run([&] {
      if (c.noStaging) setenv("TMPDIR", folder.c_str(), 1);
      return Save(path, "new content") ? 0 : 1;
    });
    KETMO_SKIP_IF_CANNOT_DROP(result);
    ASSERT_TRUE(result == 0 || result == 1) << result;
    EXPECT_EQ(result == 0, c.saved);

    chmod(folder.c_str(), 0755);
    if (c.fileMode < 0) {
      EXPECT_NE(access(path.c_str(), F_OK), 0);
    } else {
      EXPECT_EQ(ReadFileBytes(path), c.saved ? "new content" : "old content");
      EXPECT_EQ(StatOf(path).st_mode & 07777, mode_t(c.fileMode));
    }
    // The folder holds the target or nothing: no temporary file.
    std::string leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename() != "target.stl") leftovers += entry.path().filename().string() + " ";
    }
    EXPECT_EQ(leftovers, "");
  }
}

TEST(SafeFileWriterFaults, SavesThroughSymbolicLinksIntoTheFileTheyName) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("real").c_str(), 0755), 0);
  const std::string real = dir.Write("real/part.stl", "old");
  chmod(real.c_str(), 0640);
  const struct {
    const char* link;
    std::string pointsTo;
  } links[] = {
      {"relative.stl", "real/part.stl"},
      {"absolute.stl", real},
      {"chained.stl", "relative.stl"},
  };
  for (const auto& l : links) {
    SCOPED_TRACE(l.link);
    const std::string link = dir.File(l.link);
    ASSERT_EQ(symlink(l.pointsTo.c_str(), link.c_str()), 0);
    ASSERT_TRUE(Save(link, std::string("through ") + l.link));
    struct stat info {};
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(ReadFileBytes(real), std::string("through ") + l.link);
    EXPECT_EQ(StatOf(real).st_mode & 07777, 0640u);
  }
  EXPECT_EQ(dir.EntryCount(), 4);  // real/ and the three links: nothing left beside them
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("real")), {}), 1);

  // A link to a file that does not exist yet makes that file.
  ASSERT_EQ(symlink("real/new.stl", dir.File("dangling.stl").c_str()), 0);
  ASSERT_TRUE(Save(dir.File("dangling.stl"), "made"));
  EXPECT_EQ(ReadFileBytes(dir.File("real/new.stl")), "made");

  // A loop of links is refused, not followed for ever.
  ASSERT_EQ(symlink("loop-b", dir.File("loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", dir.File("loop-b").c_str()), 0);
  EXPECT_FALSE(Save(dir.File("loop-a"), "never"));
}

TEST(SafeFileWriterFaults, TheReplacementKeepsOwnerGroupAndPermissionBits) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  const std::string path = dir.Write("owned.wrl", "old");
  ASSERT_EQ(chown(path.c_str(), WithoutPrivileges::kNobody, WithoutPrivileges::kNobody), 0);
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  ASSERT_TRUE(Save(path, "new"));
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_uid, WithoutPrivileges::kNobody);
  EXPECT_EQ(info.st_gid, gid_t(WithoutPrivileges::kNobody));
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadFileBytes(path), "new");
}

// Another user's file, writable by all, in a folder that lets the saver
// replace it: the replacement becomes the saver's, with the old permission
// bits but not the set-user-id bit that was given for the old owner. (The
// kernel drops the bit on the first write; an empty save writes nothing.)
TEST(SafeFileWriterFaults, AReplacementThatCannotKeepTheOwnerDropsSetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a file of another user, which only root can make";
  TempDir dir;
  chmod(dir.Path().c_str(), 0755);
  const std::string folder = dir.File("shared");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const std::string path = dir.Write("shared/tool.stl", "old");
  ASSERT_EQ(chmod(path.c_str(), 04666), 0);
  const int result = WithoutPrivileges::Run([&] { return Save(path, "") ? 0 : 1; });
  KETMO_SKIP_IF_CANNOT_DROP(result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFileBytes(path), "");
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_uid, WithoutPrivileges::kNobody);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
}

TEST(SafeFileWriterFaults, NamesUpToTheFolderLimitSaveAndLongerOnesFailCleanly) {
  TempDir dir;
  for (const size_t length : {size_t(200), size_t(234), size_t(250), size_t(255)}) {
    SCOPED_TRACE(length);
    const std::string path = dir.Write(std::string(length, 'n'), "old");
    EXPECT_TRUE(Save(path, "new"));
    EXPECT_EQ(ReadFileBytes(path), "new");
    unlink(path.c_str());
    EXPECT_TRUE(Save(path, "fresh"));  // a new file of that name
    EXPECT_EQ(ReadFileBytes(path), "fresh");
    unlink(path.c_str());
  }
  EXPECT_FALSE(Save(dir.File(std::string(256, 'n')), "too long"));
  EXPECT_EQ(dir.EntryCount(), 0);
}

}  // namespace
