/*
 * Writes small pictures with WriteBmp and compares the resulting file byte by byte at fixed
 * offsets: header fields, blue-green-red pixels stored from buffer row 0 upwards, zero row padding
 * and two zero bytes at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "image/image_writers.h"
#include "image_fixture.h"

namespace {

// Each byte goes through uint8_t first because char may be signed: 0xFF would otherwise widen to
// 0xFFFFFFFF and spoil the bytes above it.
uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t Le16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }

TEST(WriteBmp, LaysOutHeadersRowsPaddingAndTrailer) {
  TempDir dir;
  const struct {
    int32_t width, height;
    // Bytes per stored row: three per pixel, rounded up to a multiple of four. Width 5 needs 15
    // and gets 16, while width 4 needs exactly 12 and has no padding.
    uint32_t stride;
  } cases[] = {{2, 2, 8}, {1, 3, 4}, {4, 2, 12}, {5, 1, 16}};
  for (const auto& c : cases) {
    TestPicture picture(c.width, c.height);
    // Three different values, so that a swapped channel order shows up at offsets 54 to 56.
    picture.Set(0, 0, 10, 20, 30);
    const std::string path = dir.File("p.bmp");
    ASSERT_EQ(WriteBmp(path.c_str(), &picture.image), 1);
    const std::string b = ReadFileBytes(path);
    // Headers, padded rows and the two trailing bytes: the 2 x 2 case gives 54 + 8 * 2 + 2 = 72.
    const size_t size = 54 + size_t(c.stride) * size_t(c.height) + 2;
    ASSERT_EQ(b.size(), size) << c.width;
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le32(b, 2), size);  // pixel bytes + 56
    EXPECT_EQ(Le32(b, 6), 0u);
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), uint32_t(c.width));
    EXPECT_EQ(Le32(b, 22), uint32_t(c.height));
    EXPECT_EQ(Le16(b, 26), 1u);
    EXPECT_EQ(Le16(b, 28), 24u);
    EXPECT_EQ(Le32(b, 30), 0u);
    EXPECT_EQ(Le32(b, 34), 0u);
    EXPECT_EQ(Le32(b, 38), 2834u);
    EXPECT_EQ(Le32(b, 42), 2834u);
    EXPECT_EQ(Le32(b, 46), 0u);
    EXPECT_EQ(Le32(b, 50), 0u);
    // The first row written is buffer row 0, blue green red.
    EXPECT_EQ(uint8_t(b[54]), 30);
    EXPECT_EQ(uint8_t(b[55]), 20);
    EXPECT_EQ(uint8_t(b[56]), 10);
    if (c.width > 1) {
      // The second pixel starts at 54 + 3 and its red is the third byte, hence 59; the fixture
      // paints the bottom row red.
      EXPECT_EQ(uint8_t(b[59]), 255) << "red of the second pixel of the bottom row";
    }
    if (c.height > 1) {
      EXPECT_EQ(uint8_t(b[54 + c.stride]), 255) << "blue of the second row";
    }
    for (int32_t y = 0; y < c.height; ++y) {
      for (uint32_t pad = uint32_t(c.width) * 3; pad < c.stride; ++pad) EXPECT_EQ(b[54 + y * c.stride + pad], 0);
    }
    EXPECT_EQ(b[size - 2], 0);
    EXPECT_EQ(b[size - 1], 0);
  }
}

}  // namespace
