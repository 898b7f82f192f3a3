#include "mesh/text_mesh.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "mesh/parallel_chunks.h"
#include "mesh/polygon_faces.h"
#include "mesh/zeroed_storage.h"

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

// Gives the model, whose element array is empty, one of `capacity` entries.
bool TakeElements(MeshModel& model, int32_t capacity) {
  void* elements = AllocateZeroed(size_t(capacity) * sizeof(MeshElement));
  if (!elements) return ReportOutOfMemory(), false;
  ReleaseZeroed(model.elements, size_t(model.elementCapacity) * sizeof(MeshElement));
  model.elements = static_cast<MeshElement*>(elements);
  model.elementCapacity = capacity;
  return true;
}

int ReadTextMesh(const TextRecords& records, const TextMeshLayout& layout, const TextMeshSyntax& syntax,
                 ProgressMeter& meter, MeshModel& model, MeshReadReport& outcome) {
  if (layout.vertexCount > INT32_MAX) return Failed(model, outcome, "more vertices than this program holds");
  const int32_t nodeCount = int32_t(layout.vertexCount);
  if (AllocateMesh(model, nodeCount, 0) != 0) return Failed(model, outcome, "out of memory");

  // One pass over the text: the vertices stored, the faces checked and their
  // corners kept chunk by chunk (a count, then the corners), since the element
  // array's size is known only once every face is counted.
  const size_t chunks = records.Chunks();
  const int64_t vertexEnd = layout.vertexFirst + layout.vertexCount;
  const int64_t faceEnd = layout.faceFirst + layout.faceCount;
  std::vector<std::vector<int32_t>> chunkCorners(chunks);
  std::vector<int64_t> chunkElements(chunks, 0), chunkSkipped(chunks, 0);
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
    thread_local std::vector<int32_t> corners;
    if (!syntax.Face(text, length, nodeCount, corners, why)) {
      faults.text[chunk] = "face " + std::to_string(record - layout.faceFirst) + ": " + why;
      return false;
    }
    const int64_t elements = ElementsOfFace(int64_t(corners.size()));
    chunkElements[chunk] += elements;
    chunkSkipped[chunk] += elements == 0;
    if (elements > 0) {
      std::vector<int32_t>& kept = chunkCorners[chunk];
      kept.push_back(int32_t(corners.size()));
      kept.insert(kept.end(), corners.begin(), corners.end());
    }
    return true;
  });
  if (meter.Stopped()) return Cancelled(model);
  if (!read) return Failed(model, outcome, faults.First());

  std::vector<int64_t> firstElement(chunks, 0);
  int64_t elementCount = 0, skipped = 0;
  for (size_t i = 0; i < chunks; ++i) {
    firstElement[i] = elementCount;
    elementCount += chunkElements[i];
    skipped += chunkSkipped[i];
  }
  if (elementCount > INT32_MAX) return Failed(model, outcome, "more elements than this program holds");
  if (!TakeElements(model, int32_t(elementCount))) return Failed(model, outcome, "out of memory");

  // The nodes are all known now, as cutting a larger face needs them.
  RunParallel(chunks, [&](size_t i) {
    std::vector<int32_t>& kept = chunkCorners[i];
    MeshElement* out = model.elements + firstElement[i];
    for (size_t at = 0; at < kept.size(); at += 1 + size_t(kept[at])) {
      const int32_t count = kept[at];
      WriteFaceElements(model.nodes, &kept[at + 1], count, out);
      out += ElementsOfFace(count);
    }
    std::vector<int32_t>().swap(kept);
  });

  model.nodeCount = nodeCount;
  model.elementCount = int32_t(elementCount);
  outcome.skippedFaces = skipped;
  return 0;
}

}  // namespace ketmo
