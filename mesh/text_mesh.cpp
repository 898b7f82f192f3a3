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

// A face that does not take exactly one element where it stands: one to cut
// into triangles, one of too few corners, or one beyond the elements a first
// guess can hold. Such faces are rare; the others are written as they are read.
struct OddFace {
  int64_t face;
  size_t firstCorner;
  int32_t corners;
};

struct ChunkFaces {
  int64_t first = -1;  // the chunk's faces [first, end), -1 when it has none
  int64_t end = -1;
  std::vector<OddFace> odd;
  std::vector<int32_t> oddCorners;
};

// Every face was first given the one element at its own index; moves the
// elements of a chunk to where the odd faces before and among them put them,
// and writes the odd faces' elements, once every node is known.
void PlaceChunkElements(const ChunkFaces& chunk, int64_t shift, const MeshModel& model, MeshElement* out) {
  const MeshElement* slots = model.elements;
  int64_t face = chunk.first;
  for (const OddFace& odd : chunk.odd) {
    std::copy(slots + face, slots + odd.face, out + face + shift);
    WriteFaceElements(model.nodes, &chunk.oddCorners[odd.firstCorner], odd.corners, out + odd.face + shift);
    shift += ElementsOfFace(odd.corners) - 1;
    face = odd.face + 1;
  }
  std::copy(slots + face, slots + chunk.end, out + face + shift);
}

}  // namespace

int ReadTextMesh(const TextRecords& records, const TextMeshLayout& layout, const TextMeshSyntax& syntax,
                 ProgressMeter& meter, MeshModel& model, MeshReadReport& outcome) {
  if (layout.vertexCount > INT32_MAX) return Failed(model, outcome, "more vertices than this program holds");
  const int32_t nodeCount = int32_t(layout.vertexCount);
  // Most faces are triangles or quadrilaterals: face f is element f, written
  // as soon as it is read.
  const int32_t slots = int32_t(std::min<int64_t>(layout.faceCount, INT32_MAX));
  if (AllocateMesh(model, nodeCount, slots) != 0) return Failed(model, outcome, "out of memory");

  // One pass over the text: the vertices stored, the faces checked and
  // written, the odd ones kept chunk by chunk.
  const size_t chunks = records.Chunks();
  const int64_t vertexEnd = layout.vertexFirst + layout.vertexCount;
  const int64_t faceEnd = layout.faceFirst + layout.faceCount;
  std::vector<ChunkFaces> chunkFaces(chunks);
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
    ChunkFaces& faces = chunkFaces[chunk];
    if (faces.first < 0) faces.first = face;
    faces.end = face + 1;
    const size_t count = corners.size();
    if ((count == 3 || count == 4) && face < slots) {
      WriteFaceElements(model.nodes, corners.data(), int32_t(count), &model.elements[face]);
      return true;
    }
    faces.odd.push_back({face, faces.oddCorners.size(), int32_t(count)});
    faces.oddCorners.insert(faces.oddCorners.end(), corners.begin(), corners.end());
    return true;
  });
  if (meter.Stopped()) return Cancelled(model);
  if (!read) return Failed(model, outcome, faults.First());

  // Where each chunk's elements move to, as the odd faces before it shift them.
  std::vector<int64_t> shifts(chunks, 0);
  int64_t shift = 0, skipped = 0;
  for (size_t i = 0; i < chunks; ++i) {
    shifts[i] = shift;
    for (const OddFace& odd : chunkFaces[i].odd) {
      shift += ElementsOfFace(odd.corners) - 1;
      skipped += odd.corners < 3;
    }
  }
  const int64_t elementCount = layout.faceCount + shift;
  if (elementCount > INT32_MAX) return Failed(model, outcome, "more elements than this program holds");
  const bool allPlain =
      std::all_of(chunkFaces.begin(), chunkFaces.end(), [](const ChunkFaces& c) { return c.odd.empty(); });
  if (!allPlain) {
    void* placed = AllocateZeroed(size_t(elementCount) * sizeof(MeshElement));
    if (!placed) return ReportOutOfMemory(), Failed(model, outcome, "out of memory");
    MeshElement* out = static_cast<MeshElement*>(placed);
    RunParallel(chunks, [&](size_t i) {
      if (chunkFaces[i].first >= 0) PlaceChunkElements(chunkFaces[i], shifts[i], model, out);
    });
    ReleaseZeroed(model.elements, size_t(model.elementCapacity) * sizeof(MeshElement));
    model.elements = out;
    model.elementCapacity = int32_t(elementCount);
  }

  model.nodeCount = nodeCount;
  model.elementCount = int32_t(elementCount);
  outcome.skippedFaces = skipped;
  return 0;
}

}  // namespace ketmo
