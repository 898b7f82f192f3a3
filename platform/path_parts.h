#pragma once

#include <initializer_list>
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

// The path with the extension (dot included) in place of its own, or added
// when it has none.
std::string WithExtension(const std::string& path, const std::string& extension);
// The last component of the path: base name and extension.
std::string FileName(const std::string& path);
// Whether the path's extension is one of `extensions`, ignoring letter case.
bool HasExtension(const std::string& path, std::initializer_list<const char*> extensions);

}  // namespace ketmo
