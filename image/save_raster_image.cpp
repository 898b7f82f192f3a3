#include <strings.h>

#include "image/image_writers.h"
#include "platform/path_parts.h"

namespace {
constexpr int kJpegQuality = 90;
}

int SaveRasterImage(RasterImage* image, std::string& path) {
  ketmo::PathParts parts = ketmo::SplitPath(path);
  const char* extension = parts.extension.c_str();
  int written = 0;
  if (strcasecmp(extension, ".png") == 0) {
    written = WritePng(path.c_str(), image);
  } else if (strcasecmp(extension, ".bmp") == 0) {
    written = WriteBmp(path.c_str(), image);
  } else if (strcasecmp(extension, ".jpg") == 0 || strcasecmp(extension, ".jpeg") == 0) {
    written = WriteJpeg(path.c_str(), image, kJpegQuality);
  } else {
    parts.extension = ".png";
    path = ketmo::JoinPath(parts);
    written = WritePng(path.c_str(), image);
  }
  FreeRasterImage(image);
  return written;
}
