/*
 * Checks how paths are split, joined, given another extension and matched against a list of
 * extensions, purely as text.
 */
#include "platform/path_parts.h"

#include <gtest/gtest.h>

namespace {

// A dot counts only after the last slash, so /a.b/name has no extension, while .hidden is all
// extension with an empty base name.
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
    // Joining must restore the input exactly, down to the lone dot of "x.".
    EXPECT_EQ(ketmo::JoinPath(parts), c.path);
  }
}

}  // namespace

// Only the last extension is replaced: part.STL.bak becomes part.STL.png.
TEST(PathParts, ExtensionsAreReplacedAddedAndComparedWithoutLetterCase) {
  const struct {
    std::string path, replaced, name;
  } cases[] = {
      {"/data/part.stl", "/data/part.png", "part.stl"},
      {"/data/part", "/data/part.png", "part"},
      {"/data/v1.2/part.STL.bak", "/data/v1.2/part.STL.png", "part.STL.bak"},
      {"part", "part.png", "part"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ketmo::WithExtension(c.path, ".png"), c.replaced) << c.path;
    EXPECT_EQ(ketmo::FileName(c.path), c.name) << c.path;
  }
  EXPECT_TRUE(ketmo::HasExtension("/a/b.Wrl", {".stl", ".wrl"}));
  // Here .wrl ends a folder's name, and below .stl is not the last extension, so neither matches.
  EXPECT_FALSE(ketmo::HasExtension("/a.wrl/b", {".wrl"}));
  EXPECT_FALSE(ketmo::HasExtension("/a/b.stl.bak", {".stl"}));
}
