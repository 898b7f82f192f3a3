#pragma once

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

namespace ketmo {

// The faces and outlines of a mesh drawn from vertex arrays in buffer objects
// of the current context. Every triangle drawn has three positions of its own
// (a quadrilateral is two triangles, split along c0-c2); the outlines are pairs
// of 16-bit indices into those positions, batch by batch, so that the
// positions serve both. The positions and normals are not held for the whole
// mesh: they repeat what the model, which the view holds anyway, gives. Each
// piece's are computed from the model when the piece is drawn, into a small
// ring in their buffer: the positions at the normalised places, in double
// precision, stored in single precision; the normals as the facet normals of
// the triangles. A triangle's normal is written once: the faces are drawn
// flat-shaded, so only the normal of a triangle's last vertex counts, and the
// normal array is read with a stride of 4 bytes, which gives vertex 3t + 2 the
// 12 bytes from 12t + 8 on: triangle t's normal. (Vertices 3t and 3t + 1 read
// parts of their neighbours', which flat shading leaves unused.) The lighting
// depends on the normal alone, so three corners with one normal light alike
// and flat shading draws what smooth shading of the same normal at every
// corner draws. The arrays hold the same values, in the same order, as
// separate triangles and segments given one vertex at a time would, so they
// draw the same pixels.
struct MeshBufferNames {
  unsigned positions;
  unsigned normals;
  unsigned outlines;
};

// A run of elements [fromElement, toElement) whose positions all lie within
// 65,536 of its first, baseVertex: their outline indices (indexCount of them,
// from firstIndex on) count from that position. A batch of triangles only, or
// of quadrilaterals only, has the same indices as every other such batch, up
// to its length: it draws from one pattern that all of them share. The fills
// share the batches among the cores.
struct OutlineBatch {
  int32_t fromElement, toElement;
  int64_t firstIndex;
  int64_t indexCount;
  int64_t baseVertex;
  bool sharesPattern;
  int64_t vertexCount;  // its positions, from baseVertex on
};

// What the buffers draw: faceVertices positions as triangles (with their
// normals), outline indices as lines, batch by batch. The index array starts with the pattern of the
// batches of triangles (trianglePattern indices long), then that of the
// batches of quadrilaterals (quadPattern long), then the indices of the mixed
// batches; outlineIndices in all.
struct MeshBufferCounts {
  int64_t faceVertices = 0;
  int64_t outlineIndices = 0;
  int64_t trianglePattern = 0;
  int64_t quadPattern = 0;
  std::vector<OutlineBatch> outlineBatches;
};

MeshBufferCounts CountMeshBuffers(const MeshModel& model);

// The outline indices of the model's `counts`, written into an array of the
// caller's on all cores, or filled into the outline buffer of the current context.
void FillOutlineArray(const MeshModel& model, const MeshBufferCounts& counts, uint16_t* indices);
void FillOutlineBuffer(const MeshModel& model, const MeshBufferCounts& counts, const MeshBufferNames& names);

// Where the positions and normals of the pieces come from: the model the
// buffers were filled for, put at its normalised place by `scale` and `offset`.
struct PositionSource {
  const MeshModel* model = nullptr;
  double scale = 1.0;
  double offset[3] = {0, 0, 0};
};

// Names for the three buffers of a view in its (shared) context, and their release.
void GenerateBuffers(unsigned names[3]);
void DeleteBuffers(unsigned names[3]);

// The faces are drawn in pieces of a few hundred thousand vertices and the
// outlines a few batches at a time, with at most a few pieces queued in the
// driver at a time: a software rasterizer's scene memory stays small whatever
// the mesh. `batches` are the model's (CountMeshBuffers), all of them for the
// faces.
void DrawFaceBuffers(const MeshBufferNames& names, const PositionSource& source,
                     const std::vector<OutlineBatch>& batches);
void DrawOutlineBuffer(const MeshBufferNames& names, const PositionSource& source,
                       const std::vector<OutlineBatch>& batches);
// Tests: false draws the faces and the outlines in one draw each, as a
// comparison for the pieces.
void SetDrawInPiecesForTesting(bool pieces);

// Tests: what a draw in pieces does, in order. Pieces are numbered from 0 in
// each draw; a slot is one of a ring's (the faces' positions and normals
// rings take the same slot for a piece).
struct PieceEvent {
  enum Kind {
    kWritten,  // the piece's data went into `slot`
    kDrawn,    // the piece's draw call returned
    kDone,     // the driver has finished drawing the piece (its fence signalled)
  } kind;
  int64_t piece;
  int64_t slot;  // -1 but for kWritten
};
void SetPieceTraceForTesting(std::vector<PieceEvent>* trace);  // null stops tracing
// Tests: stands in for glClientWaitSync, given the GLsync as `fence` (null:
// glClientWaitSync again); returns the one before.
using FenceWaitFunction = unsigned (*)(void* fence, unsigned flags, uint64_t timeout);
FenceWaitFunction SetFenceWaitForTesting(FenceWaitFunction wait);

}  // namespace ketmo
