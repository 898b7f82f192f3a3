/*
 * Runs the three format writers and SaveRasterImage through one function type, so that the same
 * file system conditions are tried on each. One test saves with reduced rights onto a protected
 * file or into a protected folder and expects 0 with nothing changed. The other saves under
 * unusual names, up to the longest a folder accepts and one byte beyond. Counting folder entries
 * afterwards shows whether a stray file was left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "image/image_writers.h"
#include "image_fixture.h"
#include "support/without_privileges.h"

namespace {

using Writer = int (*)(const char*, const RasterImage*);
int Jpeg90(const char* path, const RasterImage* image) { return WriteJpeg(path, image, 90); }
// SaveRasterImage as a writer of the other kind; it releases the buffer, so
// it works on a copy of the picture.
int SaveCopy(const char* path, const RasterImage* image) {
  // The copy has the same size and the fixture's own pattern; pixels set in the caller's picture
  // are not carried over.
  TestPicture copy(image->width, image->height);
  std::string name = path;
  const int result = SaveRasterImage(&copy.image, name);
  // A buffer that was not released gives -1, which equals neither the 0 nor the 1 the tests
  // expect, so the leak fails them.
  return copy.image.pixels == nullptr ? result : -1;
}

const struct {
  const char* name;
  Writer write;
} kWriters[] = {{"BMP", &WriteBmp}, {"PNG", &WritePng}, {"JPEG", &Jpeg90}, {"SaveRasterImage", &SaveCopy}};

size_t EntriesOf(const std::string& folder) {
  // The empty braces become a default-constructed directory_iterator, which is the end marker.
  return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Saved by a process that holds no rights beyond the permission bits.
TEST(ImageSaveFaults, ProtectedFilesAndFoldersKeepWhatIsThere) {
  TestPicture picture(16, 8);
  for (const auto& w : kWriters) {
    for (const bool fileThere : {true, false}) {
      SCOPED_TRACE(std::string(w.name) + (fileThere ? ": write-protected file in a writable folder"
                                                    : ": new file in a protected folder"));
      TempDir dir;
      // Other users need search permission here, or the save would fail before it reached the
      // folder under test.
      chmod(dir.Path().c_str(), 0755);
      const std::string folder = dir.File("folder");
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      const std::string path = folder + "/shot.png";
      if (fileThere) {
        dir.Write("folder/shot.png", "previous picture");
        chmod(path.c_str(), 0444);
        ASSERT_TRUE(WithoutPrivileges::Give(path));
        // File and folder both go to the reduced user, so the folder is writable and only the
        // file's 0444 mode stands in the way. In the other case the folder keeps its owner, and
        // 0755 denies writing to others.
        ASSERT_TRUE(WithoutPrivileges::Give(folder));
      }
      const int result = WithoutPrivileges::Run([&] { return w.write(path.c_str(), &picture.image); });
      // Has to precede the checks, as the result says nothing about the writer when rights could
      // not be dropped.
      KETMO_SKIP_IF_CANNOT_DROP(result);
      EXPECT_EQ(result, 0);
      if (fileThere) {
        EXPECT_EQ(ReadFileBytes(path), "previous picture");
      }
      EXPECT_EQ(EntriesOf(folder), fileThere ? 1u : 0u);
    }
  }
  EXPECT_NE(picture.image.pixels, nullptr);
}

// Names as users give them save; one longer than a folder allows fails cleanly.
TEST(ImageSaveFaults, NamesOfEveryKindSaveOrFailCleanly) {
  TestPicture picture(16, 8);
  const std::string names[] = {
      "\xE7\x94\xBB\xE5\x83\x8F \xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D.png",  // Japanese characters and a space
      "-leading-dash.png",
      std::string(251, 'x') + ".png",
  };
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    for (const std::string& name : names) {
      EXPECT_EQ(w.write(dir.File(name).c_str(), &picture.image), 1) << name;
      EXPECT_EQ(ReadFileBytes(dir.File(name)).empty(), false) << name;
    }
    EXPECT_EQ(w.write(dir.File(std::string(252, 'y') + ".png").c_str(), &picture.image), 0);
    // The refused name must add no entry, not even a temporary file.
    EXPECT_EQ(EntriesOf(dir.Path()), std::size(names));
  }
}

}  // namespace
