#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "decoders.h"
#include "image/image_writers.h"
#include "image_fixture.h"
#include "support/file_size_limit.h"

namespace {

TEST(WritePng, HeaderChunksAndPixels) {
  TempDir dir;
  TestPicture one(1, 1);
  one.Set(0, 0, 200, 100, 50);
  const std::string path = dir.File("one.png");
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(WritePng(path.c_str(), &one.image), 1);

  const DecodedPng png = DecodePng(path);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 1u);
  EXPECT_EQ(png.height, 1u);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colorType, 2);
  EXPECT_EQ(png.interlace, 0);
  EXPECT_EQ(png.rows[0], std::vector<unsigned char>({200, 100, 50}));
  EXPECT_TRUE(png.hasGamma);
  EXPECT_EQ(png.gammaFixed, 45455);
  ASSERT_EQ(png.texts.size(), 1u);
  EXPECT_EQ(png.texts[0].first, "Title");
  EXPECT_EQ(png.texts[0].second, path);
  EXPECT_EQ(png.textCompression[0], -1);  // uncompressed tEXt

  // The time of writing, in universal time.
  ASSERT_TRUE(png.hasTime);
  std::tm utc{};
  gmtime_r(&before, &utc);
  std::tm written{};
  written.tm_year = png.year - 1900, written.tm_mon = png.month - 1, written.tm_mday = png.day;
  written.tm_hour = png.hour, written.tm_min = png.minute, written.tm_sec = png.second;
  EXPECT_LE(std::llabs(static_cast<long long>(timegm(&written) - timegm(&utc))), 5);
}

TEST(WritePng, TopRowIsTheLastBufferRowAndAlphaIsKeptWithFourChannels) {
  TempDir dir;
  for (int channels : {3, 4}) {
    TestPicture picture(3, 4, channels);
    const std::string path = dir.File("rows.png");
    ASSERT_EQ(WritePng(path.c_str(), &picture.image), 1);
    const DecodedPng png = DecodePng(path);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.colorType, channels == 4 ? 6 : 2);
    const size_t c = size_t(channels);
    EXPECT_EQ(png.rows[3][0], 255);  // bottom row red
    EXPECT_EQ(png.rows[3][2], 0);
    EXPECT_EQ(png.rows[0][0], 0);  // top row blue
    EXPECT_EQ(png.rows[0][2], 255);
    if (channels == 4) {
      EXPECT_EQ(png.rows[0][3], 10);
      EXPECT_EQ(png.rows[0][2 * c + 3], 12);
    }
  }
  TestPicture grey(2, 2, 1);
  EXPECT_EQ(WritePng(dir.File("grey.png").c_str(), &grey.image), 0);
}

TEST(WriteJpeg, BaselineQualityNinetyColourOrGrey) {
  TempDir dir;
  // The bottom half red, the top half blue: whole 8 x 8 blocks, so that colour
  // subsampling does not blur the answer.
  TestPicture picture(16, 16);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) picture.Set(x, y, 255, 0, 0);
  }
  const std::string path = dir.File("p.jpg");
  ASSERT_EQ(WriteJpeg(path.c_str(), &picture.image, 90), 1);
  const DecodedJpeg jpeg = DecodeJpeg(path);
  ASSERT_TRUE(jpeg.ok);
  EXPECT_EQ(jpeg.width, 16u);
  EXPECT_EQ(jpeg.components, 3);
  EXPECT_FALSE(jpeg.progressive);
  EXPECT_FALSE(jpeg.arithmetic);
  // Quality 90 scales the standard luminance table by 20%: 16 becomes 3, 99 becomes 20.
  EXPECT_EQ(jpeg.lumaQuant0, 3);
  EXPECT_EQ(jpeg.lumaQuant63, 20);
  // The bottom file row comes from buffer row 0 (red); the top one is blue.
  EXPECT_NEAR(jpeg.rows[15][3 * 8], 255, 40);
  EXPECT_NEAR(jpeg.rows[15][3 * 8 + 2], 0, 40);
  EXPECT_NEAR(jpeg.rows[0][3 * 8], 0, 40);
  EXPECT_NEAR(jpeg.rows[0][3 * 8 + 2], 255, 40);

  TestPicture grey(8, 8, 1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) grey.Set(x, y, 120, 0, 0);
  }
  ASSERT_EQ(WriteJpeg(path.c_str(), &grey.image, 90), 1);
  const DecodedJpeg greyJpeg = DecodeJpeg(path);
  ASSERT_TRUE(greyJpeg.ok);
  EXPECT_EQ(greyJpeg.components, 1);
  EXPECT_NEAR(greyJpeg.rows[4][4], 120, 2);  // the grey is the red byte
}

using Writer = int (*)(const char*, const RasterImage*);
int Jpeg90(const char* path, const RasterImage* image) { return WriteJpeg(path, image, 90); }

TEST(ImageWriters, FailuresReturnZeroAndKeepTheOldFile) {
  TempDir dir;
  TestPicture picture(400, 300);
  // Noise compresses badly, so each file is far larger than the limit below.
  std::srand(1);
  for (int i = 0; i < 400 * 300 * 4; ++i) picture.image.pixels[i] = static_cast<unsigned char>(std::rand());
  for (Writer write : {Writer(&WriteBmp), Writer(&WritePng), Writer(&Jpeg90)}) {
    EXPECT_EQ(write("/dev/full", &picture.image), 0);
    EXPECT_EQ(write(dir.File("missing/folder/p").c_str(), &picture.image), 0);

    const std::string path = dir.Write("old.img", "previous picture");
    {
      FileSizeLimit limit(16 * 1024);
      EXPECT_EQ(write(path.c_str(), &picture.image), 0);
    }
    EXPECT_EQ(ReadFileBytes(path), "previous picture");
    EXPECT_EQ(dir.EntryCount(), 1);  // no temporary file left
    EXPECT_NE(picture.image.pixels, nullptr);  // the writers never release the buffer
  }
}

}  // namespace
