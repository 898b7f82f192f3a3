#pragma once

#include <string>

namespace ketmo {

// A path cut into the four parts that file names are composed from. The drive is
// always empty on this platform; the directory keeps its trailing '/'; the
// extension runs from the last dot of the last component, dot included, and is
// empty when that component has no dot.
struct PathParts {
  std::string drive;
  std::string directory;
  std::string baseName;
  std::string extension;
};

PathParts SplitPath(const std::string& path);
std::string JoinPath(const PathParts& parts);

}  // namespace ketmo
