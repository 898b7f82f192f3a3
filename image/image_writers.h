#pragma once

#include <string>

#include "image/raster_image.h"

// Image files. Every writer returns 1 when the whole file was written and 0 on
// any failure; it writes to a temporary file beside the target and puts it in
// place only on success, so a failed write leaves an existing file as it was.
// None changes the image or releases its buffer.

// 24-bit uncompressed BMP, rows bottom-up, two zero bytes after the pixels.
int WriteBmp(const char* path, const RasterImage* image);

// PNG of 3 (RGB) or 4 (RGBA) channels, all filters, compression level 9, with
// gAMA 1/2.2, the time of writing (UTC) and a "Title" text holding the path.
int WritePng(const char* path, const RasterImage* image);

// Baseline JPEG at the given quality; grey from the red byte for 1 channel.
int WriteJpeg(const char* path, const RasterImage* image, int quality);

// Writes the image in the format its extension names (".png", ".bmp", ".jpg",
// ".jpeg", any letter case); any other name gets the extension ".png" in place
// of its own, and `path` then holds that name. The buffer is released on every
// path. The writer's result: 1 written, 0 failed.
int SaveRasterImage(RasterImage* image, std::string& path);
