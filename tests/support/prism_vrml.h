#pragma once

#include <cmath>
#include <string>

// The point and coordIndex blocks of a closed prism over a regular polygon of
// `corners` corners: the two polygons as one face line each (the first with
// `separator` between its indices, as files write "0, 1, 2, -1,"), the sides
// as quadrilaterals.
inline std::string PrismVrmlBlocks(int corners, const char* separator = " ") {
  std::string text = "point [\n";
  for (double z : {0.0, 1.0}) {
    for (int i = 0; i < corners; ++i) {
      const double angle = 2 * M_PI * i / corners;
      text += std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " " + std::to_string(z) + "\n";
    }
  }
  text += "]\ncoordIndex [\n";
  for (int i = corners - 1; i >= 0; --i) text += std::to_string(i) + separator;
  text += std::string("-1") + (separator[0] == ',' ? ",\n" : "\n");
  for (int i = 0; i < corners; ++i) text += std::to_string(corners + i) + " ";
  text += "-1\n";
  for (int i = 0; i < corners; ++i) {
    const int j = (i + 1) % corners;
    text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(corners + j) + " " +
            std::to_string(corners + i) + " -1\n";
  }
  return text + "]\n";
}
