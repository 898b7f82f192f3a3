#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/face_slots.h"
#include "mesh/mesh_model.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"
#include "mesh/text_records.h"

namespace ketmo {

// What a text format's vertex and face records say (ASCII PLY, OFF).
class TextMeshSyntax {
 public:
  virtual ~TextMeshSyntax() = default;
  // The vertex's coordinates; false with `why` set when the record is not one
  // (a coordinate that is not wholly a number among them).
  virtual bool Vertex(const char* text, size_t length, MeshNode& node, std::string& why) const = 0;
  // The face's corners, each checked against the `nodeCount` nodes; false with
  // `why` set when the record is not a face or names a node that is not there.
  virtual bool Face(const char* text, size_t length, int32_t nodeCount, std::vector<int32_t>& corners,
                    std::string& why) const = 0;
};

// Where the vertices and the faces are among the records.
struct TextMeshLayout {
  int64_t vertexFirst = 0;
  int64_t vertexCount = 0;
  int64_t faceFirst = 0;
  int64_t faceCount = 0;
};

namespace text_mesh {

// The first thing wrong in each chunk; the lowest chunk's is the file's first.
struct ChunkFaults {
  explicit ChunkFaults(size_t chunks) : text(chunks) {}
  std::string First() const;
  std::vector<std::string> text;
};

// A problem of a record, with its line: "line 12: vertex 3 of 8: ...".
inline std::string AtLine(int64_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The model emptied: a cancelled read, or a failed one with its problem.
int Cancelled(MeshModel& model);
int Failed(MeshModel& model, MeshReadReport& outcome, std::string problem);

}  // namespace text_mesh

// The read after the records were counted, and they cover the layout: one
// pass over the body (advancing the meter by its bytes) stores the vertices
// and checks the faces and writes their elements (as FaceSlots places them).
// 0 loaded, 1 failure with `outcome.problem` set, kReadCancelled; the model is
// empty unless loaded. `Syntax` is the format's TextMeshSyntax, called
// directly (its class final) for every record.
template <typename Syntax>
int ReadTextMesh(const TextRecords& records, const TextMeshLayout& layout, const Syntax& syntax, ProgressMeter& meter,
                 MeshModel& model, MeshReadReport& outcome) {
  if (layout.vertexCount > INT32_MAX) return text_mesh::Failed(model, outcome, "more vertices than this program holds");
  const int32_t nodeCount = int32_t(layout.vertexCount);
  // Most faces are triangles or quadrilaterals: face f is element f, written
  // as soon as it is read.
  const size_t chunks = records.Chunks();
  FaceSlots faces(layout.faceCount, chunks);
  if (AllocateMesh(model, nodeCount, faces.Slots()) != 0) return text_mesh::Failed(model, outcome, "out of memory");

  // One pass over the text: the vertices stored, the faces checked and
  // written, the odd ones kept chunk by chunk.
  const int64_t vertexEnd = layout.vertexFirst + layout.vertexCount;
  const int64_t faceEnd = layout.faceFirst + layout.faceCount;
  text_mesh::ChunkFaults faults(chunks);
  const int64_t from = layout.faceCount > 0 ? std::min(layout.vertexFirst, layout.faceFirst) : layout.vertexFirst;
  const int64_t to = layout.faceCount > 0 ? std::max(vertexEnd, faceEnd) : vertexEnd;
  const bool read = records.ForEach(from, to, meter, [&](size_t chunk, int64_t record, int64_t line,
                                                         const char* text, size_t length) {
    std::string why;
    if (record >= layout.vertexFirst && record < vertexEnd) {
      const int64_t vertex = record - layout.vertexFirst;
      MeshNode& node = model.nodes[vertex];
      // A mesh of infinite or undefined coordinates cannot be shown or measured.
      if (syntax.Vertex(text, length, node, why) &&
          !(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z))) {
        why = "a coordinate that is not a finite number";
      }
      if (why.empty()) return true;
      faults.text[chunk] = text_mesh::AtLine(line, "vertex " + std::to_string(vertex) + " of " +
                                                       std::to_string(nodeCount) + ": " + why);
      return false;
    }
    if (record < layout.faceFirst || record >= faceEnd) return true;
    const int64_t face = record - layout.faceFirst;
    thread_local std::vector<int32_t> corners;
    if (!syntax.Face(text, length, nodeCount, corners, why)) {
      faults.text[chunk] = text_mesh::AtLine(line, "face " + std::to_string(face) + ": " + why);
      return false;
    }
    faces.Put(chunk, face, corners.data(), corners.size(), model);
    return true;
  });
  if (meter.Stopped()) return text_mesh::Cancelled(model);
  if (!read) return text_mesh::Failed(model, outcome, faults.First());

  const int64_t elementCount = faces.ElementCount();
  if (elementCount > INT32_MAX) return text_mesh::Failed(model, outcome, "more elements than this program holds");
  if (!faces.Place(model)) return text_mesh::Failed(model, outcome, "out of memory");

  model.nodeCount = nodeCount;
  model.elementCount = int32_t(elementCount);
  outcome.skippedFaces = faces.Skipped();
  return 0;
}

}  // namespace ketmo
