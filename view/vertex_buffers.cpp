#include "view/vertex_buffers.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "mesh/parallel_chunks.h"

namespace ketmo {
namespace {

// Readers give three or four corners; anything but three is a quadrilateral.
int Corners(const MeshElement& element) { return element.cornerCount == 3 ? 3 : 4; }

// Positions within reach of a batch's 16-bit outline indices; the batches are
// also the pieces of the fills shared among the cores.
constexpr int64_t kBatchPositions = 65536;

// A software rasterizer (llvmpipe) keeps the primitives of every draw of a
// frame in its scene until the frame is flushed: hundreds of MiB for a mesh of
// a million large triangles. Drawn in pieces of whole batches (the faces up to
// kFacePieceVertices positions, the outlines kBatchesPerPiece batches), each
// followed by a fence, with a wait for the fence of the piece kPiecesInFlight
// back, the scene never holds more than a few pieces, and the positions and
// normals need room for a few pieces only. The pieces are drawn in order, into
// the same framebuffer, with the same state: the pixels are those of one draw.
// Tuned on llvmpipe with two cores (bench/first-frame, ketmo_reload_bench):
// each wait renders the scene so far, and every such pass costs time. These
// sizes cost about a tenth more time a frame of a 1M-facet mesh than one draw
// and halve the scene of a million large triangles; outlines batch by batch
// with two in flight took the least memory and 30% more time, larger pieces
// took more memory for no less time.
constexpr int64_t kFacePieceVertices = 150000;
constexpr size_t kBatchesPerPiece = 4;
constexpr size_t kPiecesInFlight = 3;
// A fence wait returns after this long to be asked again: a piece's slots are
// written again only once its fence has signalled, however long that takes.
constexpr GLuint64 kFenceWaitNs = 2000000000;

bool g_drawInPieces = true;
std::vector<PieceEvent>* g_pieceTrace = nullptr;
unsigned DriverFenceWait(void* fence, unsigned flags, uint64_t timeout) {
  return glClientWaitSync(static_cast<GLsync>(fence), flags, timeout);
}
FenceWaitFunction g_fenceWait = DriverFenceWait;

void Trace(PieceEvent::Kind kind, int64_t piece, int64_t slot = -1) {
  if (g_pieceTrace) g_pieceTrace->push_back({kind, piece, slot});
}

// Returns once everything drawn up to `fence` has been drawn. A driver may
// read a piece's vertices after its draw call has returned, so a slot is
// never written while its last piece may still be read; a wait that fails, or
// a piece that got no fence, waits for the driver to finish everything.
void WaitForPiece(int64_t piece, GLsync fence) {
  for (GLenum result = GL_TIMEOUT_EXPIRED; fence && result == GL_TIMEOUT_EXPIRED;) {
    result = g_fenceWait(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNs);
    if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED) return Trace(PieceEvent::kDone, piece);
  }
  glFinish();
  Trace(PieceEvent::kDone, piece);
}

// The fences of the pieces drawn and not yet waited for, oldest first.
class PieceQueue {
 public:
  PieceQueue() = default;
  ~PieceQueue() {
    // The frame's own end flushes the rest, and the next frame's buffers get
    // fresh storage: no wait here.
    for (const Fenced& each : m_fences) glDeleteSync(each.fence);
  }
  PieceQueue(const PieceQueue&) = delete;
  PieceQueue& operator=(const PieceQueue&) = delete;

  // After piece `piece`'s draw call: waits for the piece kPiecesInFlight
  // back, whose slots the next piece may take.
  void PieceDrawn(int64_t piece) {
    Trace(PieceEvent::kDrawn, piece);
    if (m_fences.size() == kPiecesInFlight) {
      WaitForPiece(m_fences.front().piece, m_fences.front().fence);
      glDeleteSync(m_fences.front().fence);
      m_fences.erase(m_fences.begin());
    }
    m_fences.push_back({piece, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)});
  }

 private:
  struct Fenced {
    int64_t piece;
    GLsync fence;  // null when the driver gave none
  };
  std::vector<Fenced> m_fences;
};

// Bytes before the first triangle's normal: the last vertex of triangle t reads
// its normal from 4 * (3t + 2) = 12t + 8.
constexpr int64_t kNormalLead = 8;

// A buffer of `bytes` bound to `target` under `name`, mapped for writing; null
// when it cannot be had.
void* MapNewBuffer(GLenum target, unsigned name, int64_t bytes) {
  glBindBuffer(target, name);
  glBufferData(target, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
  if (bytes == 0) return nullptr;
  return glMapBufferRange(target, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
}

// The outline indices of elements [from, to), their positions counted from the first's.
void WriteOutlineIndices(const MeshModel& model, int32_t from, int32_t to, uint16_t* index) {
  uint16_t base = 0;
  for (int32_t e = from; e < to; ++e) {
    // The corners among the element's positions: c0 c1 c2 of the first
    // triangle, c3 the last of the second (c0 c2 c3).
    const int corners = Corners(model.elements[e]);
    const uint16_t corner[4] = {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 5)};
    for (int c = 0; c < corners; ++c) {
      *index++ = corner[c];
      *index++ = corner[(c + 1) % corners];
    }
    base = uint16_t(base + (corners == 4 ? 6 : 3));
  }
}

// The indices of a run of elements of `corners` corners each, `length` of them:
// one element's pairs, repeated with the positions of the next element.
void WritePattern(int corners, int64_t length, uint16_t* index) {
  MeshElement element{{0, 0, 0, 0}, corners};
  MeshModel one;
  one.elementCount = 1;
  one.elements = &element;
  uint16_t pairs[8];
  WriteOutlineIndices(one, 0, 1, pairs);
  const int perElement = corners == 4 ? 8 : 6, positions = corners == 4 ? 6 : 3;
  for (int64_t i = 0; i < length; ++i) index[i] = uint16_t(pairs[i % perElement] + positions * (i / perElement));
}

// Calls `triangle` with the corners of each triangle drawn for elements
// [from, to), in the order of their positions: a quadrilateral is split along c0-c2.
template <typename Triangle>
void ForEachTriangle(const MeshModel& model, int32_t from, int32_t to, Triangle&& triangle) {
  const MeshNode* nodes = model.nodes;
  for (int32_t e = from; e < to; ++e) {
    const MeshElement& element = model.elements[e];
    triangle(nodes[element.indices[0]], nodes[element.indices[1]], nodes[element.indices[2]]);
    if (Corners(element) == 4) triangle(nodes[element.indices[0]], nodes[element.indices[2]], nodes[element.indices[3]]);
  }
}

// The positions of elements [from, to) at their normalised places: computed
// in double precision, stored in single precision; no more than `count`.
void WritePositions(const PositionSource& source, int32_t from, int32_t to, float* position, int64_t count) {
  const double scale = source.scale;
  const double* offset = source.offset;
  const float* end = position + 3 * count;
  auto put = [&](const MeshNode& node) {
    *position++ = float(scale * node.x + offset[0]);
    *position++ = float(scale * node.y + offset[1]);
    *position++ = float(scale * node.z + offset[2]);
  };
  ForEachTriangle(*source.model, from, to, [&](const MeshNode& p0, const MeshNode& p1, const MeshNode& p2) {
    if (end - position < 9) return;  // a mesh changed since its batches were counted
    put(p0);
    put(p1);
    put(p2);
  });
}

// The normal array of elements [from, to) (8 bytes, then each triangle's
// normal), for no more than `count` positions.
void WriteNormals(const MeshModel& model, int32_t from, int32_t to, float* normal, int64_t count) {
  // Read only as part of the first vertex's unused normal; zero, not whatever the storage held.
  *normal++ = 0.0f;
  *normal++ = 0.0f;
  const float* end = normal + count;
  ForEachTriangle(model, from, to, [&](const MeshNode& p0, const MeshNode& p1, const MeshNode& p2) {
    if (end - normal < 3) return;  // a mesh changed since its batches were counted
    const Vector3 n = FacetNormal(p0, p1, p2);
    *normal++ = float(n.x);
    *normal++ = float(n.y);
    *normal++ = float(n.z);
  });
}

// Consecutive batches drawn together, [from, to), and the positions they hold.
struct Piece {
  size_t from, to;
  int64_t vertices;
};

// The batches in pieces of at most `maxVertices` positions (a batch alone may
// hold more) and at most `maxBatches` batches; one piece when not drawing in pieces.
std::vector<Piece> PiecesOf(const std::vector<OutlineBatch>& batches, int64_t maxVertices, size_t maxBatches) {
  std::vector<Piece> pieces;
  for (size_t b = 0; b < batches.size(); ++b) {
    const int64_t vertices = batches[b].vertexCount;
    const bool full = !pieces.empty() && g_drawInPieces &&
                      (pieces.back().vertices + vertices > maxVertices || pieces.back().to - pieces.back().from >= maxBatches);
    if (pieces.empty() || full) pieces.push_back({b, b, 0});
    pieces.back().to = b + 1;
    pieces.back().vertices += vertices;
  }
  return pieces;
}

// A buffer as a ring of slots, each as large as the largest piece needs, one
// more than the pieces in flight: a piece's slot is written only once the
// piece that wrote it before has been drawn (PieceQueue waited for it). The
// buffer gets fresh storage for every draw, so that no slot is still read by a
// draw of the frame before.
class PieceRing {
 public:
  // `bytesPerVertex` for each position of a piece, after `leadBytes`.
  PieceRing(unsigned name, const std::vector<Piece>& pieces, int64_t bytesPerVertex, int64_t leadBytes)
      : m_name(name), m_first(pieces.data()), m_bytesPerVertex(bytesPerVertex), m_leadBytes(leadBytes) {
    for (const Piece& piece : pieces) m_slotBytes = std::max(m_slotBytes, SlotBytes(piece));
    m_slots = std::min<int64_t>(int64_t(pieces.size()), int64_t(kPiecesInFlight) + 1);
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_slots * m_slotBytes), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  PieceRing(const PieceRing&) = delete;
  PieceRing& operator=(const PieceRing&) = delete;

  // Writes the piece's data with `write` (given the slot's memory) into the
  // next slot and leaves the buffer bound; the slot's offset in the buffer, or
  // -1 when the slot cannot be mapped.
  template <typename Write>
  int64_t Load(const Piece& piece, Write&& write) {
    const int64_t slot = m_next++ % m_slots;
    const int64_t at = slot * m_slotBytes;
    Trace(PieceEvent::kWritten, int64_t(&piece - m_first), slot);
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    void* memory = glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(SlotBytes(piece)),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (!memory) return -1;
    write(static_cast<float*>(memory));
    glUnmapBuffer(GL_ARRAY_BUFFER);
    return at;
  }

 private:
  int64_t SlotBytes(const Piece& piece) const { return m_leadBytes + m_bytesPerVertex * piece.vertices; }

  unsigned m_name;
  const Piece* m_first;  // the pieces' numbers count from it
  int64_t m_bytesPerVertex, m_leadBytes;
  int64_t m_slotBytes = 0;
  int64_t m_slots = 1;
  int64_t m_next = 0;
};

// Loads the positions of a piece into `ring` and points the vertex array at them.
bool LoadPositions(PieceRing& ring, const PositionSource& source, const std::vector<OutlineBatch>& batches,
                   const Piece& piece) {
  const int64_t at = ring.Load(piece, [&](float* slot) {
    WritePositions(source, batches[piece.from].fromElement, batches[piece.to - 1].toElement, slot, piece.vertices);
  });
  if (at < 0) return false;
  glVertexPointer(3, GL_FLOAT, 0, reinterpret_cast<const void*>(uintptr_t(at)));
  return true;
}

// Loads the normals of a piece into `ring` and points the normal array at them.
bool LoadNormals(PieceRing& ring, const PositionSource& source, const std::vector<OutlineBatch>& batches,
                 const Piece& piece) {
  const int64_t at = ring.Load(piece, [&](float* slot) {
    WriteNormals(*source.model, batches[piece.from].fromElement, batches[piece.to - 1].toElement, slot, piece.vertices);
  });
  if (at < 0) return false;
  glNormalPointer(GL_FLOAT, 4, reinterpret_cast<const void*>(uintptr_t(at)));
  return true;
}

}  // namespace

MeshBufferCounts CountMeshBuffers(const MeshModel& model) {
  MeshBufferCounts counts;
  std::vector<int> cornerKinds;  // per batch: 3 or 4 when all its elements have that many corners, else 0
  OutlineBatch batch{0, 0, 0, 0, 0, false, 0};
  int kind = 0;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const int corners = Corners(model.elements[e]);
    const int vertices = corners == 4 ? 6 : 3;
    // Every position of a batch is within reach of a 16-bit index.
    if (counts.faceVertices + vertices - batch.baseVertex > kBatchPositions) {
      batch.toElement = e;
      batch.vertexCount = counts.faceVertices - batch.baseVertex;
      counts.outlineBatches.push_back(batch);
      cornerKinds.push_back(kind);
      batch = {e, e, 0, 0, counts.faceVertices, false, 0};
    }
    kind = batch.indexCount == 0 ? corners : (kind == corners ? kind : 0);
    counts.faceVertices += vertices;
    batch.indexCount += corners == 4 ? 8 : 6;
  }
  if (model.elementCount > 0) {
    batch.toElement = model.elementCount;
    batch.vertexCount = counts.faceVertices - batch.baseVertex;
    counts.outlineBatches.push_back(batch);
    cornerKinds.push_back(kind);
  }
  // The patterns are as long as their longest batch; the mixed batches follow.
  for (size_t b = 0; b < counts.outlineBatches.size(); ++b) {
    const int64_t length = counts.outlineBatches[b].indexCount;
    if (cornerKinds[b] == 3) counts.trianglePattern = std::max(counts.trianglePattern, length);
    if (cornerKinds[b] == 4) counts.quadPattern = std::max(counts.quadPattern, length);
  }
  counts.outlineIndices = counts.trianglePattern + counts.quadPattern;
  for (size_t b = 0; b < counts.outlineBatches.size(); ++b) {
    OutlineBatch& each = counts.outlineBatches[b];
    each.sharesPattern = cornerKinds[b] != 0;
    if (cornerKinds[b] == 3) {
      each.firstIndex = 0;
    } else if (cornerKinds[b] == 4) {
      each.firstIndex = counts.trianglePattern;
    } else {
      each.firstIndex = counts.outlineIndices;
      counts.outlineIndices += each.indexCount;
    }
  }
  return counts;
}

void FillOutlineArray(const MeshModel& model, const MeshBufferCounts& counts, uint16_t* indices) {
  WritePattern(3, counts.trianglePattern, indices);
  WritePattern(4, counts.quadPattern, indices + counts.trianglePattern);
  RunParallel(counts.outlineBatches.size(), [&](size_t b) {
    const OutlineBatch& batch = counts.outlineBatches[b];
    if (!batch.sharesPattern) WriteOutlineIndices(model, batch.fromElement, batch.toElement, indices + batch.firstIndex);
  });
}

void FillOutlineBuffer(const MeshModel& model, const MeshBufferCounts& counts, const MeshBufferNames& names) {
  auto* indices = static_cast<uint16_t*>(
      MapNewBuffer(GL_ELEMENT_ARRAY_BUFFER, names.outlines, int64_t(sizeof(uint16_t)) * counts.outlineIndices));
  if (indices) {
    FillOutlineArray(model, counts, indices);
    glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GenerateBuffers(unsigned names[3]) { glGenBuffers(3, names); }

void DeleteBuffers(unsigned names[3]) {
  glDeleteBuffers(3, names);
  names[0] = names[1] = names[2] = 0;
}

void DrawFaceBuffers(const MeshBufferNames& names, const PositionSource& source,
                     const std::vector<OutlineBatch>& batches) {
  const std::vector<Piece> pieces = PiecesOf(batches, kFacePieceVertices, batches.size());
  if (pieces.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glShadeModel(GL_FLAT);
  PieceRing positions(names.positions, pieces, 12, 0);
  PieceRing normals(names.normals, pieces, 4, kNormalLead);
  PieceQueue queue;
  for (const Piece& piece : pieces) {
    if (!LoadPositions(positions, source, batches, piece) || !LoadNormals(normals, source, batches, piece)) break;
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(piece.vertices));
    if (g_drawInPieces) queue.PieceDrawn(&piece - pieces.data());
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glShadeModel(GL_SMOOTH);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void SetDrawInPiecesForTesting(bool pieces) { g_drawInPieces = pieces; }

void SetPieceTraceForTesting(std::vector<PieceEvent>* trace) { g_pieceTrace = trace; }

FenceWaitFunction SetFenceWaitForTesting(FenceWaitFunction wait) {
  const FenceWaitFunction before = g_fenceWait;
  g_fenceWait = wait ? wait : DriverFenceWait;
  return before;
}

void DrawOutlineBuffer(const MeshBufferNames& names, const PositionSource& source,
                       const std::vector<OutlineBatch>& batches) {
  const std::vector<Piece> pieces = PiecesOf(batches, INT64_MAX, kBatchesPerPiece);
  if (pieces.empty()) return;
  std::vector<GLsizei> counts;
  std::vector<const void*> offsets;
  for (const OutlineBatch& batch : batches) {
    counts.push_back(GLsizei(batch.indexCount));
    offsets.push_back(reinterpret_cast<const void*>(uintptr_t(batch.firstIndex) * sizeof(uint16_t)));
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names.outlines);
  PieceRing positions(names.positions, pieces, 12, 0);
  PieceQueue queue;
  std::vector<GLint> bases;
  for (const Piece& piece : pieces) {
    if (!LoadPositions(positions, source, batches, piece)) break;
    // The piece's positions count from its first batch's first.
    bases.clear();
    for (size_t b = piece.from; b < piece.to; ++b) bases.push_back(GLint(batches[b].baseVertex - batches[piece.from].baseVertex));
    glMultiDrawElementsBaseVertex(GL_LINES, counts.data() + piece.from, GL_UNSIGNED_SHORT, offsets.data() + piece.from,
                                  GLsizei(piece.to - piece.from), bases.data());
    if (g_drawInPieces) queue.PieceDrawn(&piece - pieces.data());
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace ketmo
