/*
 * Turns a mesh model into ASCII STL or VRML 2.0 text and saves it through a SafeFileWriter. Both
 * public functions run a worker that opens the file, formats its records straight into TextSink's
 * buffer and ends in Finish. Each record is written between one Reserve and its Commit, with no
 * other sink call in between, because the characters count only once committed. Element indices go
 * directly into the node array, so they must be valid before a save starts.
 */
#include "mesh/mesh_writers.h"

#include <cstring>
#include <new>
#include <vector>

#include "mesh/number_text.h"
#include "platform/safe_file_writer.h"

namespace {

using ketmo::FormatExpRoundTrip;

// Collects formatted text and hands it to the file in large blocks.
class TextSink {
 public:
  explicit TextSink(ketmo::SafeFileWriter& file) : m_file(file), m_buffer(kBlock + kReserve) {}

  // Room for at least kReserve more characters.
  char* Reserve() {
    // A flush at more than kBlock leaves at most kBlock characters in use, so with the buffer's
    // kBlock + kReserve size the promised room is there without checking each character.
    if (m_used > kBlock) Flush();
    return m_buffer.data() + m_used;
  }
  void Commit(char* end) { m_used = size_t(end - m_buffer.data()); }
  void Append(const char* text) {
    char* out = Reserve();
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    Commit(out + length);
  }
  void Flush() {
    m_file.Write(m_buffer.data(), m_used);
    m_used = 0;
  }

  static constexpr size_t kBlock = size_t{1} << 20;
  static constexpr size_t kReserve = 4096;  // more than any single record needs

 private:
  ketmo::SafeFileWriter& m_file;
  std::vector<char> m_buffer;
  size_t m_used = 0;
};

char* Put(char* out, const char* text) {
  const size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

char* PutXyz(char* out, double x, double y, double z) {
  out = FormatExpRoundTrip(out, x);
  *out++ = ' ';
  out = FormatExpRoundTrip(out, y);
  *out++ = ' ';
  out = FormatExpRoundTrip(out, z);
  return Put(out, "\r\n");
}

// One Reserve covers the whole facet: twelve numbers of at most 24 characters plus the fixed words
// stay far below kReserve. The normal is computed per facet, so the halves of a bent quadrilateral
// get their own.
void WriteFacet(TextSink& sink, const MeshNode& a, const MeshNode& b, const MeshNode& c) {
  const Vector3 n = FacetNormal(a, b, c);
  char* out = sink.Reserve();
  out = Put(out, "   facet normal ");
  out = PutXyz(out, n.x, n.y, n.z);
  out = Put(out, "      outer loop\r\n");
  for (const MeshNode* p : {&a, &b, &c}) {
    out = Put(out, "         vertex ");
    out = PutXyz(out, p->x, p->y, p->z);
  }
  out = Put(out, "      endloop\r\n   endfacet\r\n");
  sink.Commit(out);
}

// The sink has no flushing destructor, so the last partial block must go out here, before the file
// is committed; an early exit simply drops it.
int Finish(ketmo::SafeFileWriter& file, TextSink& sink) {
  sink.Flush();
  return file.Commit() ? 0 : 1;
}

int WriteStlText(const char* path, const MeshModel& model) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 1;
  TextSink sink(file);
  sink.Append("solid ascii\r\n");
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    const MeshNode& c0 = model.nodes[element.indices[0]];
    const MeshNode& c1 = model.nodes[element.indices[1]];
    const MeshNode& c2 = model.nodes[element.indices[2]];
    WriteFacet(sink, c0, c1, c2);
    // Both halves keep the corner order: indices 5 6 7 8 give 5 6 7 and 5 7 8, so they face the
    // same way.
    if (element.cornerCount == 4) WriteFacet(sink, c0, c2, model.nodes[element.indices[3]]);
  }
  sink.Append("endsolid\r\n");
  return Finish(file, sink);
}

int WriteVrmlText(const char* path, const MeshModel& model) {
  ketmo::SafeFileWriter file(path);
  if (!file.Open()) return 1;
  TextSink sink(file);
  sink.Append(
      "#VRML V2.0 utf8\r\nShape {\r\n"
      "  appearance Appearance {\r\n    material Material {\r\n"
      "        diffuseColor 1 1 1\r\n     }\r\n  }\r\n"
      "  geometry IndexedFaceSet {\r\n    coord Coordinate {\r\n      point [\r\n");
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    const MeshNode& node = model.nodes[i];
    char* out = sink.Reserve();
    out = Put(out, "        ");
    // Right-aligned in 15 columns: 1.250000e+003 has 13 characters and gets two blanks. Longer
    // round-trip text is not cut, it just widens the line.
    out = ketmo::FormatExpRoundTripWidth(out, node.x, 15);
    *out++ = ' ';
    out = ketmo::FormatExpRoundTripWidth(out, node.y, 15);
    *out++ = ' ';
    out = ketmo::FormatExpRoundTripWidth(out, node.z, 15);
    sink.Commit(Put(out, "\r\n"));
  }
  sink.Append("      ]\r\n    }\r\n    coordIndex [\r\n");
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    const int corners = element.cornerCount == 3 ? 3 : 4;
    char* out = sink.Reserve();
    out = Put(out, "      ");
    for (int c = 0; c < corners; ++c) {
      if (c > 0) *out++ = ' ';
      // Indices go out unchanged, which is right only because the point list above holds every
      // node in array order, counted from 0.
      out = ketmo::FormatInt8(out, element.indices[c]);
    }
    // In an IndexedFaceSet, -1 ends a face, so triangles and quadrilaterals can share one list.
    sink.Commit(Put(out, "   -1\r\n"));
  }
  sink.Append("    ]\r\n    solid FALSE\r\n  }\r\n}\r\n");
  return Finish(file, sink);
}

// Runs a writer so that running out of memory is one more failed save: the
// output block and the temporary file go with the unwinding.
template <typename Writer>
int FailingOnExhaustedMemory(Writer write, const char* path, const MeshModel& model) {
  try {
    return write(path, model);
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

}  // namespace

int WriteStlAscii(const char* path, const MeshModel& model) {
  return FailingOnExhaustedMemory(&WriteStlText, path, model);
}

int WriteVrml(const char* path, const MeshModel& model) { return FailingOnExhaustedMemory(&WriteVrmlText, path, model); }
