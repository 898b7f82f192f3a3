#include "mesh/text_mesh.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "mesh/face_slots.h"

namespace ketmo {

namespace {

// The first thing wrong in each chunk; the lowest chunk's is the file's first.
struct ChunkFaults {
  explicit ChunkFaults(size_t chunks) : text(chunks) {}
  std::string First() const {
    for (const std::string& t : text) {
      if (!t.empty()) return t;
    }
    return "";
  }
  std::vector<std::string> text;
};

int Cancelled(MeshModel& model) {
  FreeMesh(model);
  return kReadCancelled;
}

int Failed(MeshModel& model, MeshReadReport& outcome, std::string problem) {
  FreeMesh(model);
  outcome.problem = problem.empty() ? "the file changed while it was read" : std::move(problem);
  return 1;
}

}  // namespace

int ReadTextMesh(const TextRecords& records, const TextMeshLayout& layout, const TextMeshSyntax& syntax,
                 ProgressMeter& meter, MeshModel& model, MeshReadReport& outcome) {
  if (layout.vertexCount > INT32_MAX) return Failed(model, outcome, "more vertices than this program holds");
  const int32_t nodeCount = int32_t(layout.vertexCount);
  // Most faces are triangles or quadrilaterals: face f is element f, written
  // as soon as it is read.
  const size_t chunks = records.Chunks();
  FaceSlots faces(layout.faceCount, chunks);
  if (AllocateMesh(model, nodeCount, faces.Slots()) != 0) return Failed(model, outcome, "out of memory");

  // One pass over the text: the vertices stored, the faces checked and
  // written, the odd ones kept chunk by chunk.
  const int64_t vertexEnd = layout.vertexFirst + layout.vertexCount;
  const int64_t faceEnd = layout.faceFirst + layout.faceCount;
  ChunkFaults faults(chunks);
  const int64_t from = layout.faceCount > 0 ? std::min(layout.vertexFirst, layout.faceFirst) : layout.vertexFirst;
  const int64_t to = layout.faceCount > 0 ? std::max(vertexEnd, faceEnd) : vertexEnd;
  const bool read = records.ForEach(from, to, meter, [&](size_t chunk, int64_t record, const char* text,
                                                         size_t length) {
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
      faults.text[chunk] = "vertex " + std::to_string(vertex) + " of " + std::to_string(nodeCount) + ": " + why;
      return false;
    }
    if (record < layout.faceFirst || record >= faceEnd) return true;
    const int64_t face = record - layout.faceFirst;
    thread_local std::vector<int32_t> corners;
    if (!syntax.Face(text, length, nodeCount, corners, why)) {
      faults.text[chunk] = "face " + std::to_string(face) + ": " + why;
      return false;
    }
    faces.Put(chunk, face, corners.data(), corners.size(), model);
    return true;
  });
  if (meter.Stopped()) return Cancelled(model);
  if (!read) return Failed(model, outcome, faults.First());

  const int64_t elementCount = faces.ElementCount();
  if (elementCount > INT32_MAX) return Failed(model, outcome, "more elements than this program holds");
  if (!faces.Place(model)) return Failed(model, outcome, "out of memory");

  model.nodeCount = nodeCount;
  model.elementCount = int32_t(elementCount);
  outcome.skippedFaces = faces.Skipped();
  return 0;
}

}  // namespace ketmo
