#include "platform/path_parts.h"

namespace ketmo {

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = (slash == std::string::npos) ? 0 : slash + 1;
  parts.directory = path.substr(0, nameStart);
  const std::string name = path.substr(nameStart);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) {
    parts.baseName = name;
  } else {
    parts.baseName = name.substr(0, dot);
    parts.extension = name.substr(dot);
  }
  return parts;
}

std::string JoinPath(const PathParts& parts) {
  return parts.drive + parts.directory + parts.baseName + parts.extension;
}

}  // namespace ketmo
