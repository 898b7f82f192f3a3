/*
 * Picks a writer by the path's extension, hands back its result and frees the pixels whatever the
 * outcome, so the caller must not use them afterwards.
 */
#include <strings.h>

#include <new>

#include "image/image_writers.h"
#include "platform/path_parts.h"

namespace {

constexpr int kJpegQuality = 90;

int WriteByExtension(const RasterImage* image, std::string& path) {
  ketmo::PathParts parts = ketmo::SplitPath(path);
  // Points into parts.extension, so it is read only before that string is reassigned below.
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
  return written;
}

}  // namespace

int SaveRasterImage(RasterImage* image, std::string& path) {
  int written = 0;
  try {
    written = WriteByExtension(image, path);
  } catch (const std::bad_alloc&) {
    written = 0;  // splitting or rebuilding the name ran out of memory
  }
  // Reached after a caught bad_alloc too; a null image passes through, as the writers return 0 for
  // it.
  FreeRasterImage(image);
  return written;
}
