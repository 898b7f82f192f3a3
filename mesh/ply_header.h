#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/read_only_file.h"
#include "mesh/read_report.h"

// The header of a PLY file: its format and the elements it declares, in order.

namespace ketmo::ply {

enum class Format { kAscii, kBinaryLittleEndian, kBinaryBigEndian };

enum class Type : uint8_t { kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kFloat32, kFloat64 };
inline int SizeOf(Type type) {
  static constexpr int kSizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
  return kSizes[int(type)];
}
inline bool IsInteger(Type type) { return type != Type::kFloat32 && type != Type::kFloat64; }

struct Property {
  std::string name;
  Type type = Type::kFloat32;  // a list's item type
  bool isList = false;
  Type countType = Type::kUint8;
};

struct Element {
  std::string name;
  int64_t count = 0;
  std::vector<Property> properties;
  // Bytes of a binary record without lists; with lists, the least a record takes.
  uint64_t LeastRecordBytes() const;
  bool HasLists() const;
};

struct Header {
  Format format = Format::kAscii;
  std::vector<Element> elements;
  uint64_t dataStart = 0;  // the first byte after the end_header line
  int vertexElement = -1;  // positions in `elements`, -1 when absent
  int faceElement = -1;
  int x = -1, y = -1, z = -1;  // the coordinates among the vertex element's properties
  int indices = -1;            // the corner list among the face element's properties
};

// Reads the header from the start of the file. False with `problem` set when
// the file is not PLY or its header is not one this program reads.
bool ReadHeader(const ReadOnlyFile& file, Header& header, std::string& problem);

// What the file holds beside the mesh, by the header: MeshReadReport's
// PassedOver flags of the properties beside the coordinates and the corners,
// and of the other elements that hold any.
uint32_t PassedOverBy(const Header& header);

}  // namespace ketmo::ply
