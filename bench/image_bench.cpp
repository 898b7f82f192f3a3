// Times writing a 1920 x 1080 picture in each image format (median of 3).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "image/image_writers.h"

namespace {

// Something like a view: a white background with a shaded blue disc and grid lines.
void PaintPicture(RasterImage& image) {
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // Rows follow one another without padding, four bytes a pixel; the casts make the offset a
      // size_t product.
      unsigned char* p = image.pixels + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
      // The disc is centred in the picture with a radius of 400 pixels, so x = 1360 at y = 540
      // gives r2 = 1, already background.
      const double dx = (x - 960) / 400.0, dy = (y - 540) / 400.0;
      const double r2 = dx * dx + dy * dy;
      const bool grid = (x % 37 == 0) || (y % 41 == 0);
      if (r2 < 1) {
        // The height of a unit sphere above the pixel: full 255 at the centre, about 204 at r2 =
        // 0.36, falling to 0 at the rim. The test above keeps the root real.
        const unsigned char shade = (unsigned char)(255 * std::sqrt(1 - r2));
        p[0] = grid ? 0 : 0, p[1] = grid ? 255 : 0, p[2] = grid ? 255 : shade;
      } else {
        p[0] = p[1] = p[2] = 255;
      }
      p[3] = 255;
    }
  }
}

// Decimal megabytes; a file that cannot be examined counts as 0.
double FileMB(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? double(info.st_size) / 1e6 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  std::printf("\n## Writing a 1920 x 1080 picture (median of 3)\n\n");
  std::printf("| format | file MB | seconds |\n|---|---|---|\n");
  for (const char* extension : {".png", ".jpg", ".bmp"}) {
    std::vector<double> times;
    std::string path;
    for (int r = 0; r < 3; ++r) {
      RasterImage image;
      CreateRasterImage(&image, 1920, 1080);
      // Painted afresh before the clock starts, so that only the save is timed.
      PaintPicture(image);
      path = dir + "/picture" + extension;
      const auto start = std::chrono::steady_clock::now();
      SaveRasterImage(&image, path);
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With three sorted times, index 1 is the median.
    std::printf("| %s | %.2f | %.3f |\n", extension + 1, FileMB(path), times[1]);
  }
  return 0;
}
