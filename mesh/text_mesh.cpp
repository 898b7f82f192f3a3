#include "mesh/text_mesh.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "mesh/polygon_faces.h"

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
  const size_t chunks = records.Chunks();
  const int64_t faceEnd = layout.faceFirst + layout.faceCount;

  // Faces first: how many elements each chunk's faces give, and whether they are faces.
  std::vector<int64_t> chunkElements(chunks, 0), chunkSkipped(chunks, 0);
  ChunkFaults faults(chunks);
  bool faces = records.ForEach(layout.faceFirst, faceEnd, meter, [&](size_t chunk, int64_t record, const char* text,
                                                                      size_t length) {
    thread_local std::vector<int32_t> corners;
    std::string why;
    if (!syntax.Face(text, length, nodeCount, corners, why)) {
      faults.text[chunk] = "face " + std::to_string(record - layout.faceFirst) + ": " + why;
      return false;
    }
    const int64_t elements = ElementsOfFace(int64_t(corners.size()));
    chunkElements[chunk] += elements;
    chunkSkipped[chunk] += elements == 0;
    return true;
  });
  if (meter.Stopped()) return Cancelled(model);
  if (!faces) return Failed(model, outcome, faults.First());

  std::vector<int64_t> firstElement(chunks, 0);
  int64_t elementCount = 0, skipped = 0;
  for (size_t i = 0; i < chunks; ++i) {
    firstElement[i] = elementCount;
    elementCount += chunkElements[i];
    skipped += chunkSkipped[i];
  }
  if (elementCount > INT32_MAX) return Failed(model, outcome, "more elements than this program holds");
  if (AllocateMesh(model, nodeCount, int32_t(elementCount)) != 0) return Failed(model, outcome, "out of memory");

  const int64_t vertexEnd = layout.vertexFirst + layout.vertexCount;
  const bool vertices = records.ForEach(layout.vertexFirst, vertexEnd, meter, [&](size_t chunk, int64_t record,
                                                                                 const char* text, size_t length) {
    std::string why;
    const int64_t vertex = record - layout.vertexFirst;
    MeshNode& node = model.nodes[vertex];
    const bool read = syntax.Vertex(text, length, node, why);
    // A mesh of infinite or undefined coordinates cannot be shown or measured.
    if (read && !(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z))) {
      why = "a coordinate that is not a finite number";
    }
    if (!why.empty()) {
      faults.text[chunk] = "vertex " + std::to_string(vertex) + " of " + std::to_string(nodeCount) + ": " + why;
      return false;
    }
    return true;
  });
  if (meter.Stopped()) return Cancelled(model);
  if (!vertices) return Failed(model, outcome, faults.First());

  // The nodes are all known now, as cutting a larger face needs them.
  std::vector<int64_t> nextElement = firstElement;
  faces = records.ForEach(layout.faceFirst, faceEnd, meter, [&](size_t chunk, int64_t, const char* text,
                                                                size_t length) {
    thread_local std::vector<int32_t> corners;
    std::string why;
    if (!syntax.Face(text, length, nodeCount, corners, why)) return false;
    const int64_t elements = ElementsOfFace(int64_t(corners.size()));
    if (nextElement[chunk] + elements > firstElement[chunk] + chunkElements[chunk]) return false;
    if (elements > 0) {
      WriteFaceElements(model.nodes, corners.data(), int32_t(corners.size()), model.elements + nextElement[chunk]);
    }
    nextElement[chunk] += elements;
    return true;
  });
  if (meter.Stopped()) return Cancelled(model);
  if (!faces) return Failed(model, outcome, "");
  for (size_t i = 0; i < chunks; ++i) {
    if (nextElement[i] != firstElement[i] + chunkElements[i]) return Failed(model, outcome, "");
  }

  model.nodeCount = nodeCount;
  model.elementCount = int32_t(elementCount);
  outcome.skippedFaces = skipped;
  return 0;
}

}  // namespace ketmo
