/*
 * Checks how SaveRasterImage picks a format from the file name, rewrites the caller's path when
 * the extension is not one it knows, and releases the pixel buffer whether or not saving worked.
 * The format is judged from the leading bytes of the written file, not from its name. PNG output
 * is also decoded to see which name was stored as its title.
 */
#include <gtest/gtest.h>

#include "decoders.h"
#include "image/image_writers.h"
#include "image_fixture.h"

namespace {

enum class Format { kPng, kBmp, kJpeg };

// A mismatch with the JPEG marker records a test failure, yet kJpeg is still returned because the
// function must return something.
Format Sniff(const std::string& bytes) {
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return Format::kPng;
  if (bytes.compare(0, 2, "BM") == 0) return Format::kBmp;
  EXPECT_EQ(bytes.compare(0, 2, "\xFF\xD8"), 0) << "not a JPEG either";
  return Format::kJpeg;
}

TEST(SaveRasterImage, ChoosesTheFormatByExtension) {
  // Name asked for, name expected on disk, and format. Only the last extension counts and it must
  // match as a whole: a.png.bak becomes a.png.png, and a.pngx becomes a.png.
  const struct {
    const char* name;
    const char* written;
    Format format;
  } cases[] = {
      {"a.png", "a.png", Format::kPng},       {"a.PNG", "a.PNG", Format::kPng},
      {"a.bmp", "a.bmp", Format::kBmp},       {"a.BmP", "a.BmP", Format::kBmp},
      {"a.jpg", "a.jpg", Format::kJpeg},      {"a.JPG", "a.JPG", Format::kJpeg},
      {"a.jpeg", "a.jpeg", Format::kJpeg},    {"a.JPEG", "a.JPEG", Format::kJpeg},
      {"a.jpe", "a.png", Format::kPng},       {"a.tif", "a.png", Format::kPng},
      {"a.gif", "a.png", Format::kPng},       {"noext", "noext.png", Format::kPng},
      {"a.png.bak", "a.png.png", Format::kPng}, {"a.pngx", "a.png", Format::kPng},
  };
  for (const auto& c : cases) {
    TempDir dir;
    TestPicture picture(4, 3);
    // Not const, because the call changes it in place to the name really used.
    std::string path = dir.File(c.name);
    SaveRasterImage(&picture.image, path);
    EXPECT_EQ(path, dir.File(c.written)) << c.name;
    EXPECT_EQ(picture.image.pixels, nullptr) << c.name;
    // One entry means that nothing was left under the requested name when it was replaced.
    EXPECT_EQ(dir.EntryCount(), 1) << c.name;
    EXPECT_EQ(Sniff(ReadFileBytes(dir.File(c.written))), c.format) << c.name;
  }
}

TEST(SaveRasterImage, TheTitleIsTheRebuiltNameAndTheBufferGoesOnFailure) {
  TempDir dir;
  TestPicture picture(2, 2);
  std::string path = dir.File("shot.gif");
  EXPECT_EQ(SaveRasterImage(&picture.image, path), 1);
  const DecodedPng png = DecodePng(dir.File("shot.png"));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.texts.size(), 1u);
  // The title holds the full path after the .gif was replaced, not the one passed in.
  EXPECT_EQ(png.texts[0].second, dir.File("shot.png"));

  // The folder does not exist, so the save fails, but the caller still loses the buffer.
  TestPicture unwritable(2, 2);
  std::string nowhere = dir.File("no/folder/x.jpg");
  EXPECT_EQ(SaveRasterImage(&unwritable.image, nowhere), 0);
  EXPECT_EQ(unwritable.image.pixels, nullptr);
}

}  // namespace
