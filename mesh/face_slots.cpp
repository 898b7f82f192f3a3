/*
 * Moves elements from one slot per face into a packed array when some faces, listed as odd in
 * their chunk, do not make exactly one element. Each chunk's surplus is summed into a starting
 * shift for the chunks after it, so they can be placed in parallel, each writing its own range.
 * Place needs the chunks filled beforehand.
 */
#include "mesh/face_slots.h"

#include <algorithm>
#include <climits>

#include "mesh/parallel_chunks.h"
#include "mesh/zeroed_storage.h"

namespace ketmo {

namespace {

// Moves the elements of a chunk's faces from their slots to their places,
// `shift` further on as the set-aside faces before the chunk make them, and
// writes the chunk's set-aside faces.
void PlaceChunk(const FaceSlots::Chunk& chunk, int64_t shift, const MeshModel& model, MeshElement* out) {
  const MeshElement* slots = model.elements;
  int64_t face = chunk.first;
  for (const FaceSlots::Chunk::Odd& odd : chunk.odd) {
    // Faces between odd ones move as one block: with shift 2, slots 5 to 8 land at 7 to 10.
    std::copy(slots + face, slots + odd.face, out + face + shift);
    if (odd.corners >= 3) {
      WriteFaceElements(model.nodes, chunk.oddCorners.data() + odd.firstCorner, odd.corners, out + odd.face + shift);
    }
    // The face already had one slot, so 3 elements push later faces on by 2.
    shift += ElementsOfFace(odd.corners) - 1;
    face = odd.face + 1;
  }
  std::copy(slots + face, slots + chunk.end, out + face + shift);
}

int64_t ExtraElements(const FaceSlots::Chunk& chunk) {
  int64_t extra = 0;
  for (const FaceSlots::Chunk::Odd& odd : chunk.odd) extra += ElementsOfFace(odd.corners) - 1;
  return extra;
}

}  // namespace

FaceSlots::FaceSlots(int64_t faceCount, size_t chunks)
    : m_slots(int32_t(std::min<int64_t>(faceCount, INT32_MAX))), m_faceCount(faceCount), m_chunks(chunks) {}

int64_t FaceSlots::ElementCount() const {
  int64_t count = m_faceCount;
  for (const Chunk& chunk : m_chunks) count += ExtraElements(chunk);
  return count;
}

int64_t FaceSlots::Skipped() const {
  int64_t skipped = 0;
  for (const Chunk& chunk : m_chunks) {
    for (const Chunk::Odd& odd : chunk.odd) skipped += odd.corners < 3;
  }
  return skipped;
}

bool FaceSlots::Place(MeshModel& model) {
  // Without odd faces the slots already are the final elements.
  if (std::all_of(m_chunks.begin(), m_chunks.end(), [](const Chunk& c) { return c.odd.empty(); })) return true;
  const int64_t count = ElementCount();
  void* placed = AllocateZeroed(size_t(count) * sizeof(MeshElement));
  // The model still holds its old array here, unchanged.
  if (!placed) return ReportOutOfMemory(), false;
  MeshElement* out = static_cast<MeshElement*>(placed);
  std::vector<int64_t> shifts(m_chunks.size(), 0);
  for (size_t i = 1; i < m_chunks.size(); ++i) shifts[i] = shifts[i - 1] + ExtraElements(m_chunks[i - 1]);
  RunParallel(m_chunks.size(), [&](size_t i) {
    if (m_chunks[i].first >= 0) PlaceChunk(m_chunks[i], shifts[i], model, out);
  });
  // Released before elementCapacity changes, because the size must be that of the old array.
  ReleaseZeroed(model.elements, size_t(model.elementCapacity) * sizeof(MeshElement));
  model.elements = out;
  model.elementCapacity = int32_t(count);
  return true;
}

}  // namespace ketmo
