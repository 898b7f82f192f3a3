/*
 * Cuts a path at its last slash and at the last dot after it, and joins the pieces again. The
 * other functions go through SplitPath, so they agree on where an extension begins.
 */
#include "platform/path_parts.h"

#include <strings.h>

namespace ketmo {

PathParts SplitPath(const std::string& path) {
  PathParts parts;
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = (slash == std::string::npos) ? 0 : slash + 1;
  parts.directory = path.substr(0, nameStart);
  const std::string name = path.substr(nameStart);
  // Only the name is searched, so a dot in a folder does not count: "a.b/c" has no extension,
  // while ".rc" is all extension with an empty base name.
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

std::string WithExtension(const std::string& path, const std::string& extension) {
  PathParts parts = SplitPath(path);
  parts.extension = extension;
  return JoinPath(parts);
}

std::string FileName(const std::string& path) {
  const PathParts parts = SplitPath(path);
  return parts.baseName + parts.extension;
}

bool HasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
  const std::string extension = SplitPath(path).extension;
  for (const char* one : extensions) {
    if (strcasecmp(extension.c_str(), one) == 0) return true;
  }
  return false;
}

}  // namespace ketmo
