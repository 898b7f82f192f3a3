#pragma once

#include <string>

#include "image/raster_image.h"
#include "support/temp_dir.h"

// A picture whose buffer row 0 (the bottom) is red and whose other rows are
// blue, with a distinct pixel at the bottom-left and the top-right corner.
class TestPicture {
 public:
  TestPicture(int32_t width, int32_t height, int32_t channels = 3) {
    CreateRasterImage(&image, width, height);
    image.channels = channels;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) Set(x, y, y == 0 ? 255 : 0, 0, y == 0 ? 0 : 255, uint8_t(10 + x));
    }
  }
  ~TestPicture() { FreeRasterImage(&image); }
  void Set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    unsigned char* p = image.pixels + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  RasterImage image;
};
