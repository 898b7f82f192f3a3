/*
 * Writes a mesh as one binary PLY file: text header, then vertex records, then face records,
 * passed through a BlockSink to a SafeFileWriter. WritePlyFile scans the coordinates first,
 * because the header must declare their type before the first record. The header's type and counts
 * and the two record loops have to agree, since a reader finds the binary data by them alone.
 */
#include "mesh/ply_writer.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "mesh/writer_output.h"

namespace {

using ketmo::BlockSink;

// A float holds the value exactly: converting it back gives the same double.
// NaN is left to double, which keeps its bits.
bool ExactAsFloat(double value) {
  if (std::isinf(value)) return true;
  // The range test comes first because casting a double beyond float's range is undefined. 0.5
  // passes; 0.1 does not, as its nearest float widens to another double.
  return std::fabs(value) <= FLT_MAX && double(float(value)) == value;
}

bool AllCoordinatesAreFloats(const MeshModel& model) {
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    const MeshNode& node = model.nodes[i];
    if (!ExactAsFloat(node.x) || !ExactAsFloat(node.y) || !ExactAsFloat(node.z)) return false;
  }
  return true;
}

template <typename Word>
char* PutLittleEndian(char* out, Word value) {
  // Shifting gives the same bytes on any host: 0x01020304 goes out as 04 03 02 01.
  for (size_t i = 0; i < sizeof value; ++i) *out++ = char((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Header(const MeshModel& model, const char* coordinateType) {
  const std::string type(coordinateType);
  return "ply\nformat binary_little_endian 1.0\ncomment written by " + std::string(ketmo::kWriterName) +
         "\nelement vertex " + std::to_string(model.nodeCount) + "\nproperty " + type + " x\nproperty " + type +
         " y\nproperty " + type + " z\nelement face " + std::to_string(model.elementCount) +
         "\nproperty list uchar int vertex_indices\nend_header\n";
}

template <typename Coordinate, typename Bits>
void WriteVertices(BlockSink& sink, const MeshModel& model) {
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    const MeshNode& node = model.nodes[i];
    // A vertex takes 12 bytes as float or 24 as double, which the reserved space must hold.
    char* out = sink.Reserve();
    for (double v : {node.x, node.y, node.z}) out = PutLittleEndian(out, std::bit_cast<Bits>(Coordinate(v)));
    sink.Commit(out);
  }
}

void WriteFaces(BlockSink& sink, const MeshModel& model) {
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    // Any count but 4 is written as a triangle, so the count byte matches the indices after it.
    const int corners = element.cornerCount == 4 ? 4 : 3;
    char* out = sink.Reserve();
    *out++ = char(corners);
    for (int c = 0; c < corners; ++c) out = PutLittleEndian(out, uint32_t(element.indices[c]));
    sink.Commit(out);
  }
}

int WritePlyFile(const char* path, const MeshModel& model) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 1;
  BlockSink sink(file);
  const bool floats = AllCoordinatesAreFloats(model);
  sink.Append(Header(model, floats ? "float" : "double"));
  if (floats) {
    WriteVertices<float, uint32_t>(sink, model);
  } else {
    WriteVertices<double, uint64_t>(sink, model);
  }
  WriteFaces(sink, model);
  return sink.Finish();
}

}  // namespace

int WritePly(const char* path, const MeshModel& model) {
  return ketmo::FailingOnNonFinite(&WritePlyFile, path, model);
}
