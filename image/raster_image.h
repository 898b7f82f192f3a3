#pragma once

#include <cstdint>

// A picture read back from the view: width x height pixels of four bytes
// (red, green, blue, alpha), rows bottom first, no padding between rows.
struct RasterImage {
  unsigned char* pixels;  // owned; null when no buffer is allocated
  int32_t width;
  int32_t height;
  int32_t channels;  // what the PNG and JPEG writers put in the file: 1, 3 or 4
};

// Empties the record (no buffer, size 0, 3 channels) without releasing anything.
void InitRasterImage(RasterImage* image);
// Releases any buffer, then allocates a zero-filled one of the record's size.
// 1 on success; 0 for a null record, an empty size, a byte count beyond the
// 32-bit range or a failed allocation (the record then has no buffer).
int AllocRasterImage(RasterImage* image);
// Init, set the size and 3 channels, allocate.
int CreateRasterImage(RasterImage* image, int32_t width, int32_t height);
// Releases the buffer; the size and channel count stay.
void FreeRasterImage(RasterImage* image);
