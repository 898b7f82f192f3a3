/*
 * Writes a mesh as binary STL, the facet count first and then the facets in element order. Each
 * block is filled in place: Reserve gives a pointer, the Put functions return the position after
 * what they wrote, and Commit takes the last one. Because the count goes out first, FacetCount and
 * the loop in WriteStlBinaryFile must split elements alike.
 */
#include "mesh/stl_binary_writer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "mesh/writer_output.h"

namespace {

using ketmo::BlockSink;

constexpr size_t kHeaderBytes = 80;

char* PutUint32(char* out, uint32_t value) {
  // Shifting puts the low byte first whatever the machine's byte order: 0x12345678 becomes 78 56
  // 34 12.
  for (int i = 0; i < 4; ++i) *out++ = char((value >> (8 * i)) & 0xFF);
  return out;
}

char* PutFloat(char* out, double value) { return PutUint32(out, std::bit_cast<uint32_t>(float(value))); }

char* PutPoint(char* out, double x, double y, double z) {
  out = PutFloat(out, x);
  out = PutFloat(out, y);
  return PutFloat(out, z);
}

// One record is 50 bytes: twelve floats of 4 bytes and the two attribute bytes.
void WriteFacet(BlockSink& sink, const MeshNode& a, const MeshNode& b, const MeshNode& c) {
  const Vector3 n = FacetNormal(a, b, c);
  char* out = sink.Reserve();
  out = PutPoint(out, n.x, n.y, n.z);
  for (const MeshNode* p : {&a, &b, &c}) out = PutPoint(out, p->x, p->y, p->z);
  *out++ = 0;  // the attribute word
  *out++ = 0;
  sink.Commit(out);
}

uint32_t FacetCount(const MeshModel& model) {
  uint32_t facets = 0;
  for (int32_t e = 0; e < model.elementCount; ++e) facets += model.elements[e].cornerCount == 4 ? 2 : 1;
  return facets;  // at most twice INT32_MAX: always fits
}

int WriteStlBinaryFile(const char* path, const MeshModel& model) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 1;
  BlockSink sink(file);
  char* out = sink.Reserve();
  std::memset(out, ' ', kHeaderBytes);
  ketmo::PutText(out, "Ketmo binary STL");
  sink.Commit(PutUint32(out + kHeaderBytes, FacetCount(model)));
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    const MeshNode& c0 = model.nodes[element.indices[0]];
    const MeshNode& c2 = model.nodes[element.indices[2]];
    WriteFacet(sink, c0, model.nodes[element.indices[1]], c2);
    // The two facets run along the shared diagonal in opposite directions, which keeps the
    // quadrilateral's winding in both.
    if (element.cornerCount == 4) WriteFacet(sink, c0, c2, model.nodes[element.indices[3]]);
  }
  return sink.Finish();
}

}  // namespace

int WriteStlBinary(const char* path, const MeshModel& model) {
  return ketmo::FailingOnExhaustedMemory(&WriteStlBinaryFile, path, model);
}
