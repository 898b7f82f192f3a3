/*
 * Manages the one heap buffer a RasterImage owns: allocating frees the old buffer first, and
 * freeing nulls the pointer, so a repeated release does nothing.
 */
#include "image/raster_image.h"

#include <cstdint>
#include <cstdlib>

void InitRasterImage(RasterImage* image) {
  if (!image) return;
  image->pixels = nullptr;
  image->width = 0;
  image->height = 0;
  image->channels = 3;
}

int AllocRasterImage(RasterImage* image) {
  if (!image) return 0;
  FreeRasterImage(image);
  if (image->width <= 0 || image->height <= 0) return 0;
  const int64_t bytes = int64_t(image->width) * int64_t(image->height) * 4;
  // 23170 x 23170 pixels take 2147395600 bytes and pass; 23171 x 23171 do not.
  if (bytes > INT32_MAX) return 0;
  image->pixels = static_cast<unsigned char*>(std::calloc(size_t(bytes), 1));
  return image->pixels ? 1 : 0;
}

int CreateRasterImage(RasterImage* image, int32_t width, int32_t height) {
  // Must come first: AllocRasterImage frees whatever pixels holds, which is garbage in a fresh
  // record.
  InitRasterImage(image);
  if (!image) return 0;
  image->width = width;
  image->height = height;
  image->channels = 3;
  return AllocRasterImage(image);
}

void FreeRasterImage(RasterImage* image) {
  if (!image || !image->pixels) return;
  std::free(image->pixels);
  image->pixels = nullptr;
}
