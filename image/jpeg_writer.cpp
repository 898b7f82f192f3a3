#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <new>
#include <vector>

#include "image/image_writers.h"
#include "platform/safe_file_writer.h"

namespace {

// The library's standard error manager would end the process on an error;
// this one jumps back to the writer, which then fails like any other write.
struct JumpingErrorManager {
  jpeg_error_mgr standard;
  std::jmp_buf recovery;
};

void JumpBack(j_common_ptr info) {
  JumpingErrorManager* manager = reinterpret_cast<JumpingErrorManager*>(info->err);
  std::longjmp(manager->recovery, 1);
}

// Creates the compressor and writes the picture. The recovery point comes
// before the first library call: creating the compressor fails too when its
// memory cannot be had. Nothing here may need destroying when the library
// jumps back, so the caller owns every C++ object.
bool Compress(jpeg_compress_struct& info, JumpingErrorManager& manager, FILE* stream, const RasterImage& image,
              int quality, std::vector<JSAMPLE>& row) {
  if (setjmp(manager.recovery)) return false;
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, stream);
  const bool grey = image.channels == 1;
  info.image_width = JDIMENSION(image.width);
  info.image_height = JDIMENSION(image.height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t width = size_t(image.width);
  while (info.next_scanline < info.image_height) {
    // File rows run top first; buffer row 0 is the bottom.
    const unsigned char* source = image.pixels + size_t(image.height - 1 - int32_t(info.next_scanline)) * width * 4;
    for (size_t x = 0; x < width; ++x) {
      if (grey) {
        row[x] = source[4 * x];
      } else {
        row[3 * x] = source[4 * x];
        row[3 * x + 1] = source[4 * x + 1];
        row[3 * x + 2] = source[4 * x + 2];
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

int WriteJpeg(const char* path, const RasterImage* image, int quality) {
  if (!image || !image->pixels || image->width <= 0 || image->height <= 0) return 0;
  try {
    std::vector<JSAMPLE> row(size_t(image->width) * 3, 0);
    ketmo::SafeFileWriter file(path);
    if (!file.Open()) return 0;

    jpeg_compress_struct info{};
    JumpingErrorManager manager{};
    info.err = jpeg_std_error(&manager.standard);
    manager.standard.error_exit = &JumpBack;
    // Safe after a failed creation too: it frees only what was obtained.
    const bool compressed = Compress(info, manager, file.Stream(), *image, quality, row);
    jpeg_destroy_compress(&info);
    if (!compressed) return 0;
    return file.Commit() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;  // the row and the temporary file went with the unwinding
  }
}
