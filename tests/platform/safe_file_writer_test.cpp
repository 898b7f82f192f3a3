/*
 * Checks that new content appears under the target's name only after a commit, and that a writer
 * destroyed without one leaves the old content. For devices, it checks that a write error is
 * reported by the commit at the latest.
 */
#include "platform/safe_file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace {

TEST(SafeFileWriter, ReplacesTheTargetOnlyOnCommit) {
  TempDir dir;
  const std::string path = dir.Write("target.txt", "old");
  chmod(path.c_str(), 0640);
  {
    ketmo::SafeFileWriter writer(path.c_str());
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write("new", 3));
    EXPECT_EQ(ReadFileBytes(path), "old");  // nothing visible before the commit
    ASSERT_TRUE(writer.Commit());
  }
  EXPECT_EQ(ReadFileBytes(path), "new");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replacement keeps the permissions

  {
    ketmo::SafeFileWriter abandoned(path.c_str());
    ASSERT_TRUE(abandoned.Open());
    abandoned.Write("lost", 4);
  }  // destroyed without a commit
  EXPECT_EQ(ReadFileBytes(path), "new");
  // The target must be the only entry, so a temporary file left in the folder would fail here.
  EXPECT_EQ(dir.EntryCount(), 1);
}

TEST(SafeFileWriter, WritesDevicesInPlace) {
  ketmo::SafeFileWriter sink("/dev/null");
  ASSERT_TRUE(sink.Open());
  EXPECT_TRUE(sink.Write("x", 1));
  EXPECT_TRUE(sink.Commit());

  ketmo::SafeFileWriter full("/dev/full");
  ASSERT_TRUE(full.Open());
  // The result is ignored because a buffering writer may meet the full device only when the commit
  // flushes.
  full.Write("x", 1);
  EXPECT_FALSE(full.Commit());
}

}  // namespace
