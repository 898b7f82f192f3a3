/*
 * Reads the text header of a PLY file and settles where the mesh lies in the data behind it.
 * ReadHeader loads the start of the file, checks the opening line and hands each further line,
 * split into words, to TakeLine, which fills the Header in file order. Once end_header is met,
 * FindMesh turns names into positions within the element and property lists, and the readers of
 * the data work by those positions. PassedOverBy needs them too, so it is called only on a header
 * that ReadHeader accepted. Refusals return false with a message in `problem` and may leave the
 * Header partly filled.
 */
#include "mesh/ply_header.h"

#include <algorithm>
#include <cstring>

#include "mesh/text_records.h"

namespace ketmo::ply {

namespace {

// A header larger than this is not believed to be one.
constexpr uint64_t kLargestHeader = uint64_t{1} << 20;

// Both spellings in the table give the same type, as uchar and uint8 do. An unknown name leaves
// `type` as it was, so the result has to be checked.
bool TypeOf(const std::string& name, Type& type) {
  static const struct {
    const char* name;
    Type type;
  } kNames[] = {{"char", Type::kInt8},     {"int8", Type::kInt8},       {"uchar", Type::kUint8},
                {"uint8", Type::kUint8},   {"short", Type::kInt16},     {"int16", Type::kInt16},
                {"ushort", Type::kUint16}, {"uint16", Type::kUint16},   {"int", Type::kInt32},
                {"int32", Type::kInt32},   {"uint", Type::kUint32},     {"uint32", Type::kUint32},
                {"float", Type::kFloat32}, {"float32", Type::kFloat32}, {"double", Type::kFloat64},
                {"float64", Type::kFloat64}};
  for (const auto& entry : kNames) {
    if (name == entry.name) {
      type = entry.type;
      return true;
    }
  }
  return false;
}

// An empty or blank line gives no words. ReadHeader skips such a line, because TakeLine reads the
// first word unchecked.
std::vector<std::string> Words(const char* text, size_t length) {
  std::vector<std::string> words;
  RecordValues values(text, length);
  const char* word;
  size_t size;
  while (values.Next(word, size)) words.emplace_back(word, size);
  return words;
}

// One header line, given its words; false with `problem` set when it is refused.
bool TakeLine(const std::vector<std::string>& words, Header& header, std::string& problem) {
  const std::string& keyword = words[0];
  if (keyword == "comment" || keyword == "obj_info") return true;
  if (keyword == "format") {
    // The size test comes first, so that words[1] and words[2] exist when they are read here and
    // below.
    if (words.size() < 3 || words[2] != "1.0") {
      problem = "the header's format line is not of version 1.0";
      return false;
    }
    if (words[1] == "ascii") {
      header.format = Format::kAscii;
    } else if (words[1] == "binary_little_endian") {
      header.format = Format::kBinaryLittleEndian;
    } else if (words[1] == "binary_big_endian") {
      header.format = Format::kBinaryBigEndian;
    } else {
      problem = "unknown format " + words[1];
      return false;
    }
    return true;
  }
  if (keyword == "element") {
    int64_t count = 0;
    // Exactly three words are taken, as in "element vertex 8"; the count is parsed only once the
    // size test has passed.
    if (words.size() != 3 || !ParseWholeInteger(words[2].data(), words[2].size(), count)) {
      problem = "an element line without a count";
      return false;
    }
    if (count < 0) {
      problem = "element " + words[1] + " has a negative count";
      return false;
    }
    // The element starts without properties. Property lines go to the last element until another
    // element line comes, so the order of the lines is the order of the data.
    header.elements.push_back({words[1], count, {}});
    return true;
  }
  if (keyword == "property") {
    if (header.elements.empty()) {
      problem = "a property before any element";
      return false;
    }
    Property property;
    bool known;
    // "property float x" has three words and is a single value. "property list uchar int
    // vertex_indices" has five: the count is kUint8 and the items are kInt32.
    if (words.size() == 3) {
      known = TypeOf(words[1], property.type);
      property.name = words[2];
    } else if (words.size() == 5 && words[1] == "list") {
      property.isList = true;
      known = TypeOf(words[2], property.countType) && TypeOf(words[3], property.type);
      // The count says how many items to step over, so a floating-point type is refused. `known`
      // is tested first because an unknown count type would leave the default in place.
      if (known && !IsInteger(property.countType)) {
        problem = "the list " + words[4] + " has a count of type " + words[2];
        return false;
      }
      property.name = words[4];
    } else {
      problem = "a property line of " + std::to_string(words.size()) + " words";
      return false;
    }
    if (!known) {
      problem = "a property of unknown type";
      return false;
    }
    header.elements.back().properties.push_back(property);
    return true;
  }
  // The keyword is cut to 40 characters, which keeps the message short when the line is not really
  // header text.
  problem = "unknown header keyword " + keyword.substr(0, 40);
  return false;
}

// Of several properties with the same name the first is found; -1 means none.
int FindProperty(const Element& element, const char* name) {
  for (size_t p = 0; p < element.properties.size(); ++p) {
    if (element.properties[p].name == name) return int(p);
  }
  return -1;
}

// Finds the vertex and face elements and the properties the mesh is made of.
bool FindMesh(Header& header, std::string& problem) {
  for (size_t e = 0; e < header.elements.size(); ++e) {
    const std::string& name = header.elements[e].name;
    // Points at the Header field that this element's position belongs in. The field is -1 until
    // the element is first seen, so a value of 0 or more means a second declaration.
    int* position = name == "vertex" ? &header.vertexElement : name == "face" ? &header.faceElement : nullptr;
    if (!position) continue;
    if (*position >= 0) {
      problem = "the header declares two " + name + " elements";
      return false;
    }
    *position = int(e);
  }
  if (header.vertexElement < 0) {
    problem = "the header declares no vertex element";
    return false;
  }
  const Element& vertex = header.elements[size_t(header.vertexElement)];
  int* coordinates[] = {&header.x, &header.y, &header.z};
  const char* names[] = {"x", "y", "z"};
  for (int c = 0; c < 3; ++c) {
    *coordinates[c] = FindProperty(vertex, names[c]);
    if (*coordinates[c] < 0) {
      problem = std::string("the vertex element has no ") + names[c];
      return false;
    }
    // A coordinate has to be one value per record, which a list does not promise.
    if (vertex.properties[size_t(*coordinates[c])].isList) {
      problem = std::string("the vertex element's ") + names[c] + " is a list";
      return false;
    }
  }
  // A file of vertices alone is accepted, and faceElement stays -1.
  if (header.faceElement < 0) return true;
  const Element& face = header.elements[size_t(header.faceElement)];
  header.indices = FindProperty(face, "vertex_indices");
  // Either name is accepted; vertex_indices wins when both are declared.
  if (header.indices < 0) header.indices = FindProperty(face, "vertex_index");
  if (header.indices < 0) {
    // Faces without corners give no elements; the file is still its vertices.
    if (face.count == 0) return true;
    problem = "the face element has no vertex_indices";
    return false;
  }
  const Property& indices = face.properties[size_t(header.indices)];
  // The items are used as positions of vertices, so their type must be an integer one.
  if (!indices.isList || !IsInteger(indices.type)) {
    problem = "the face element's " + indices.name + " is not a list of integers";
    return false;
  }
  return true;
}

// What a property beside the mesh's holds, by the names programs give it.
uint32_t PassedOverBy(const std::string& property) {
  static const char* const kColours[] = {"red", "green", "blue", "alpha", "color", "colour"};
  static const char* const kTexture[] = {"tex", "uv"};
  // The tests run in order and the first match decides. These parts match anywhere in the name, so
  // diffuse_red counts as a colour.
  for (const char* part : kColours) {
    if (property.find(part) != std::string::npos) return kPassedColours;
  }
  // Single letters are compared with the whole name, since as parts they would match almost any
  // name.
  if (property == "r" || property == "g" || property == "b" || property == "a") return kPassedColours;
  if (property == "nx" || property == "ny" || property == "nz" || property.find("normal") != std::string::npos) {
    return kPassedNormals;
  }
  for (const char* part : kTexture) {
    if (property.find(part) != std::string::npos) return kPassedTextureCoordinates;
  }
  if (property == "u" || property == "v" || property == "s" || property == "t") return kPassedTextureCoordinates;
  return kPassedOtherProperties;
}

}  // namespace

uint32_t PassedOverBy(const Header& header) {
  uint32_t passed = 0;
  for (size_t e = 0; e < header.elements.size(); ++e) {
    const Element& element = header.elements[e];
    // An element without records holds nothing to pass over. This also covers the empty face
    // element that FindMesh accepts with `indices` at -1.
    if (element.count == 0) continue;
    const bool vertex = int(e) == header.vertexElement, face = int(e) == header.faceElement;
    if (!vertex && !face) {
      if (!element.properties.empty()) {
        passed |= element.name.find("material") != std::string::npos ? kPassedMaterials : kPassedOtherProperties;
      }
      continue;
    }
    for (size_t p = 0; p < element.properties.size(); ++p) {
      const int at = int(p);
      // What the mesh takes from the element sets no flag: the three coordinates of a vertex, or
      // the corner list of a face.
      const bool mesh = vertex ? at == header.x || at == header.y || at == header.z : at == header.indices;
      if (!mesh) passed |= PassedOverBy(element.properties[p].name);
    }
  }
  return passed;
}

// A list counts with its count alone, since it may have no items. A vertex of three floats takes
// 12 bytes; a face of a uchar-counted list and one uchar takes at least 1 + 1 = 2.
uint64_t Element::LeastRecordBytes() const {
  uint64_t bytes = 0;
  for (const Property& p : properties) bytes += uint64_t(SizeOf(p.isList ? p.countType : p.type));
  return bytes;
}

bool Element::HasLists() const {
  return std::any_of(properties.begin(), properties.end(), [](const Property& p) { return p.isList; });
}

// Expects a fresh Header: elements are appended, and FindMesh takes a position already set for a
// second declaration.
bool ReadHeader(const ReadOnlyFile& file, Header& header, std::string& problem) {
  const size_t size = size_t(std::min(file.Size(), kLargestHeader));
  std::string text(size, '\0');
  if (size > 0 && !file.ReadAt(0, text.data(), size)) {
    problem = "the file cannot be read";
    return false;
  }
  // The size test guards text[3]. Past this check the first line ends in "\n" or "\r\n", so the
  // search for the line end below cannot fail.
  if (size < 4 || text.compare(0, 3, "ply") != 0 || (text[3] != '\n' && text.compare(3, 2, "\r\n") != 0)) {
    problem = "the file does not begin with ply";
    return false;
  }
  bool sawFormat = false;
  size_t line = text.find('\n') + 1;
  for (;;) {
    const size_t end = text.find('\n', line);
    // Reached also when end_header lies beyond the kLargestHeader bytes loaded, or has no line end
    // after it.
    if (end == std::string::npos) {
      problem = "the header has no end_header";
      return false;
    }
    size_t length = end - line;
    if (length > 0 && text[line + length - 1] == '\r') --length;
    const std::vector<std::string> words = Words(text.data() + line, length);
    // Moves on before the end_header test, so that after the break `line` is the first byte of
    // data. With "ply\n" and "format ascii 1.0\n", `line` goes from 4 to 21.
    line = end + 1;
    if (words.empty()) continue;
    if (words[0] == "end_header") break;
    if (!TakeLine(words, header, problem)) return false;
    sawFormat = sawFormat || words[0] == "format";
  }
  // Without this check a header lacking the line would pass as ASCII, the default of
  // Header::format.
  if (!sawFormat) {
    problem = "the header has no format line";
    return false;
  }
  header.dataStart = line;
  // Runs last because the elements and their properties must all be known.
  return FindMesh(header, problem);
}

}  // namespace ketmo::ply
