#include "platform/path_parts.h"

#include <gtest/gtest.h>

namespace {

TEST(PathParts, SplitsAtTheLastSlashAndTheLastDotOfTheName) {
  const struct {
    const char* path;
    const char* directory;
    const char* baseName;
    const char* extension;
  } cases[] = {
      {"/home/u/mesh.stl", "/home/u/", "mesh", ".stl"},
      {"picture.png.bak", "", "picture.png", ".bak"},
      {"/a.b/name", "/a.b/", "name", ""},
      {"/a/.hidden", "/a/", "", ".hidden"},
      {"dir/", "dir/", "", ""},
      {"", "", "", ""},
      {"x.", "", "x", "."},
  };
  for (const auto& c : cases) {
    const ketmo::PathParts parts = ketmo::SplitPath(c.path);
    EXPECT_EQ(parts.drive, "");
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.baseName, c.baseName) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
    EXPECT_EQ(ketmo::JoinPath(parts), c.path);
  }
}

}  // namespace
