#pragma once

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

namespace ketmo {

// The faces and outlines of a mesh as vertex arrays in buffer objects of the
// current context. Every triangle drawn has three positions of its own (a
// quadrilateral is two triangles, split along c0-c2); the outlines are pairs of
// 16-bit indices into those positions, batch by batch, so that the positions
// are held once. A triangle's normal is held once too: the faces are drawn
// flat-shaded, so only the normal of a triangle's last vertex counts, and the
// normal array is read with a stride of 4 bytes, which gives vertex 3t + 2 the
// 12 bytes from 12t + 8 on: triangle t's normal. (Vertices 3t and 3t + 1 read
// parts of their neighbours', which flat shading leaves unused.) The lighting
// depends on the normal alone, so three corners with one normal light alike and
// flat shading draws what smooth shading of the same normal at every corner
// draws. The arrays hold the same values, in the same order, as separate
// triangles and segments given one vertex at a time would, so they draw the
// same pixels; they are filled on all cores.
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
};

// What the buffers hold: positions drawn as triangles, outline indices drawn
// as lines, batch by batch. The index array starts with the pattern of the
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

// Bytes of the normal array: 8 before the first triangle's normal, then 12
// for each triangle (4 for each face vertex).
int64_t NormalArrayBytes(const MeshBufferCounts& counts);

// The same contents written into arrays of the caller's, on all cores, for
// the model's `counts`: the positions, 3 floats for each face vertex; unless
// `normals` is null, the normal array (NormalArrayBytes); the outline indices.
void FillFaceArrays(const MeshModel& model, const MeshBufferCounts& counts, double scale, const double offset[3],
                    float* positions, float* normals);
void FillOutlineArray(const MeshModel& model, const MeshBufferCounts& counts, uint16_t* indices);

// Fills the positions (and, with `normals`, their normals) at the normalised
// places given by `scale` and `offset`, computed in double precision and stored
// in single precision (`counts` are the model's).
void FillFaceBuffers(const MeshModel& model, const MeshBufferCounts& counts, double scale, const double offset[3],
                     const MeshBufferNames& names, bool normals);
// Fills the outline indices (`counts` are the model's); the positions are
// those of FillFaceBuffers.
void FillOutlineBuffer(const MeshModel& model, const MeshBufferCounts& counts, const MeshBufferNames& names);

// Names for the three buffers of a view in its (shared) context, and their release.
void GenerateBuffers(unsigned names[3]);
void DeleteBuffers(unsigned names[3]);

// The faces are drawn in pieces of a few hundred thousand vertices and the
// outlines batch by batch, with at most a few pieces queued in the driver at a
// time: a software rasterizer's scene memory stays small whatever the mesh.
void DrawFaceBuffers(const MeshBufferNames& names, int64_t vertices);
void DrawOutlineBuffer(const MeshBufferNames& names, const std::vector<OutlineBatch>& batches);
// Tests: false draws the faces and the outlines in one draw each, as a
// comparison for the pieces.
void SetDrawInPiecesForTesting(bool pieces);

}  // namespace ketmo
