#pragma once

#include <string>
#include <vector>

// Reads back what the image writers wrote, with the same libraries.

struct DecodedPng {
  bool ok = false;
  unsigned width = 0, height = 0;
  int bitDepth = 0, colorType = -1, interlace = -1;
  bool hasGamma = false;
  long gammaFixed = 0;  // the gAMA value as stored (x 100000)
  bool hasTime = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<int> textCompression;
  std::vector<std::vector<unsigned char>> rows;  // top row first
};
DecodedPng DecodePng(const std::string& path);

struct DecodedJpeg {
  bool ok = false;
  unsigned width = 0, height = 0;
  int components = 0;
  bool progressive = false;
  bool arithmetic = false;
  int lumaQuant0 = 0, lumaQuant63 = 0;  // first and last entries of table 0
  std::vector<std::vector<unsigned char>> rows;  // top row first
};
DecodedJpeg DecodeJpeg(const std::string& path);
