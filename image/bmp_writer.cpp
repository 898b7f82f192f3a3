#include <cstdint>
#include <new>
#include <vector>

#include "image/image_writers.h"
#include "platform/safe_file_writer.h"

namespace {

void Put16(std::vector<unsigned char>& out, uint32_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

int Write(const char* path, const RasterImage* image) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 0;

  const uint32_t width = uint32_t(image->width);
  const uint32_t height = uint32_t(image->height);
  const uint32_t stride = (width * 3 + 3) / 4 * 4;

  std::vector<unsigned char> header;
  // File header. The size counts the two trailing zero bytes as well.
  Put16(header, 0x4D42);
  Put32(header, stride * height + 56);
  Put16(header, 0);
  Put16(header, 0);
  Put32(header, 54);
  // Information header: 24-bit, uncompressed, about 72 dots per inch.
  Put32(header, 40);
  Put32(header, width);
  Put32(header, height);
  Put16(header, 1);
  Put16(header, 24);
  Put32(header, 0);
  Put32(header, 0);
  Put32(header, 2834);
  Put32(header, 2834);
  Put32(header, 0);
  Put32(header, 0);
  if (!file.Write(header.data(), header.size())) return 0;

  // Row 0 is the bottom of the picture, which is where BMP rows start too.
  std::vector<unsigned char> row(stride, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* source = image->pixels + size_t(y) * width * 4;
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = source[4 * x + 2];
      row[3 * x + 1] = source[4 * x + 1];
      row[3 * x + 2] = source[4 * x];
    }
    if (!file.Write(row.data(), stride)) return 0;
  }
  const unsigned char trailer[2] = {0, 0};
  if (!file.Write(trailer, 2)) return 0;
  return file.Commit() ? 1 : 0;
}

}  // namespace

int WriteBmp(const char* path, const RasterImage* image) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return 0;
  try {
    return Write(path, image);
  } catch (const std::bad_alloc&) {
    return 0;  // the rows and the temporary file went with the unwinding
  }
}
