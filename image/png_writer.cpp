#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include "image/image_writers.h"
#include "platform/safe_file_writer.h"

namespace {

// File row `r` (top first) of `channels` bytes per pixel.
void FillRow(const RasterImage& image, int channels, int32_t r, png_bytep row) {
  const size_t width = size_t(image.width);
  const unsigned char* source = image.pixels + size_t(image.height - 1 - r) * width * 4;
  for (size_t x = 0; x < width; ++x) {
    for (int c = 0; c < channels; ++c) row[x * size_t(channels) + size_t(c)] = source[4 * x + size_t(c)];
  }
}

// Everything after png_create_write_struct; the library's errors jump back to
// the recovery point here, and the caller cleans up.
bool WriteWithLibpng(png_structp png, png_infop info, FILE* stream, const char* path, const RasterImage& image,
                     int colorType, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, stream);
  png_set_filter(png, 0, PNG_ALL_FILTERS);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_gAMA(png, info, 1.0 / 2.2);
  png_time modified;
  png_convert_from_time_t(&modified, std::time(nullptr));
  png_set_tIME(png, info, &modified);
  png_text title{};
  title.compression = PNG_TEXT_COMPRESSION_NONE;
  title.key = const_cast<char*>("Title");
  title.text = const_cast<char*>(path);
  png_set_text(png, info, &title, 1);
  png_write_info(png, info);
  // One row at a time: a copy of the whole picture would double the memory
  // that saving a large picture needs.
  for (int32_t r = 0; r < image.height; ++r) {
    FillRow(image, image.channels, r, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

int Write(const char* path, const RasterImage* image, int colorType) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 0;
  std::vector<png_byte> row(size_t(image->width) * size_t(image->channels));

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  const bool written = WriteWithLibpng(png, info, file.Stream(), path, *image, colorType, row.data());
  png_destroy_write_struct(&png, &info);
  if (!written) return 0;
  return file.Commit() ? 1 : 0;
}

}  // namespace

int WritePng(const char* path, const RasterImage* image) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return 0;
  int colorType;
  if (image->channels == 3) {
    colorType = PNG_COLOR_TYPE_RGB;
  } else if (image->channels == 4) {
    colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  } else {
    return 0;  // no other channel count has a PNG form here
  }
  try {
    return Write(path, image, colorType);
  } catch (const std::bad_alloc&) {
    return 0;  // the rows and the temporary file went with the unwinding
  }
}
