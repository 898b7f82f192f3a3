#include <strings.h>

#include "image/image_writers.h"
#include "platform/path_parts.h"

namespace {
constexpr int kJpegQuality = 90;
}

void SaveRasterImage(RasterImage* image, std::string& path) {
  ketmo::PathParts parts = ketmo::SplitPath(path);
  const char* extension = parts.extension.c_str();
  if (strcasecmp(extension, ".png") == 0) {
    WritePng(path.c_str(), image);
  } else if (strcasecmp(extension, ".bmp") == 0) {
    WriteBmp(path.c_str(), image);
  } else if (strcasecmp(extension, ".jpg") == 0 || strcasecmp(extension, ".jpeg") == 0) {
    WriteJpeg(path.c_str(), image, kJpegQuality);
  } else {
    parts.extension = ".png";
    path = ketmo::JoinPath(parts);
    WritePng(path.c_str(), image);
  }
  FreeRasterImage(image);
}
