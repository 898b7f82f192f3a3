/*
 * Turns the table of mesh formats into what the file dialogs offer: filters for opening, and types
 * with an ending and a writer for saving. Both lists take a format's own filter from FilterOf, so
 * its wording is the same in each.
 */
#include "view/mesh_file_types.h"

#include <algorithm>
#include <cctype>

#include "res/strings.h"

namespace ketmo {

namespace {

std::string Patterns(const MeshFormat& format) {
  std::string patterns;
  // Endings .a and .b become "*.a;*.b".
  for (const char* ending : format.endings) patterns += (patterns.empty() ? "*" : ";*") + std::string(ending);
  return patterns;
}

FileFilter FilterOf(const MeshFormat& format) {
  if (std::string(format.name) == "STL") return {text::kStlFilterName, text::kStlFilterPattern};
  if (std::string(format.name) == "VRML") return {text::kVrmlFilterName, text::kVrmlFilterPattern};
  return {std::string(format.name) + " (" + Patterns(format) + ")", Patterns(format)};
}

std::string LowerCase(std::string text) {
  // The unsigned parameter matters: std::tolower is undefined for a negative char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

std::vector<FileFilter> OpenFilters() {
  FileFilter every;
  for (const MeshFormat& format : MeshFormats()) {
    every.name += (every.name.empty() ? "" : ",") + LowerCase(format.name);
    every.pattern += (every.pattern.empty() ? "" : ";") + Patterns(format);
  }
  every.name += text::kFormatsFilterWord;
  std::vector<FileFilter> filters = {every, {text::kOpenFilterName, text::kOpenFilterPattern}};
  for (const MeshFormat& format : MeshFormats()) filters.push_back(FilterOf(format));
  return filters;
}

const std::vector<SaveType>& SaveTypes() {
  // Built at the first call and kept, so the returned reference stays valid.
  static const std::vector<SaveType> types = [] {
    std::vector<SaveType> list;
    // Both endings must be in the format table, as the results are dereferenced at once.
    const MeshFormat& stl = *FormatOfName(".stl");
    const MeshFormat& vrml = *FormatOfName(".wrl");
    list.push_back({FilterOf(stl), ".stl", stl.write});
    list.push_back({FilterOf(vrml), ".wrl", vrml.write});
    list.push_back({{text::kBinaryStlFilterName, text::kStlFilterPattern}, ".stl", stl.writeBinary});
    for (const MeshFormat& format : MeshFormats()) {
      // Compared by address, which relies on FormatOfName returning entries of this same table;
      // formats without a writer are left out.
      if (&format == &stl || &format == &vrml || !format.write) continue;
      list.push_back({FilterOf(format), format.endings.front(), format.write});
    }
    return list;
  }();
  return types;
}

}  // namespace ketmo
