#include "image/raster_image.h"

#include <gtest/gtest.h>

namespace {

TEST(RasterImage, LifeCycle) {
  RasterImage image;
  InitRasterImage(&image);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.channels, 3);

  ASSERT_EQ(CreateRasterImage(&image, 3, 2), 1);
  ASSERT_NE(image.pixels, nullptr);
  for (int i = 0; i < 3 * 2 * 4; ++i) EXPECT_EQ(image.pixels[i], 0);

  // A record with a buffer and no width loses the buffer.
  image.width = 0;
  EXPECT_EQ(AllocRasterImage(&image), 0);
  EXPECT_EQ(image.pixels, nullptr);

  image.width = 5;
  image.channels = 4;
  ASSERT_EQ(AllocRasterImage(&image), 1);
  FreeRasterImage(&image);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 5);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.channels, 4);
  FreeRasterImage(&image);  // nothing left to release
}

TEST(RasterImage, NullRecordsAndImpossibleSizes) {
  InitRasterImage(nullptr);
  FreeRasterImage(nullptr);
  EXPECT_EQ(AllocRasterImage(nullptr), 0);
  EXPECT_EQ(CreateRasterImage(nullptr, 2, 2), 0);

  RasterImage image;
  const struct {
    int32_t width, height;
  } refused[] = {{0, 5}, {5, 0}, {-1, 5}, {32768, 16384}, {46341, 46341}, {INT32_MAX, 1}};
  for (const auto& size : refused) {
    EXPECT_EQ(CreateRasterImage(&image, size.width, size.height), 0) << size.width << "x" << size.height;
    EXPECT_EQ(image.pixels, nullptr);
  }
  // 32768 x 16384 x 4 is 2^31 bytes, one more than a 32-bit signed count holds.
  EXPECT_EQ(CreateRasterImage(&image, 1920, 1080), 1);
  FreeRasterImage(&image);
}

}  // namespace
