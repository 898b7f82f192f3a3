#pragma once

#include <cstddef>
#include <memory>

#include "mesh/mesh_model.h"
#include "view/vertex_buffers.h"

namespace ketmo {

// Where the view puts a mesh: scaled by `scale` and moved by `offset`, its
// bounds fit the unit cube about the origin.
struct Normalization {
  double scale = 1.0;
  double offset[3] = {0, 0, 0};
};

// The normalisation of a mesh from its bounds; a mesh of one point (no span)
// is not scaled.
Normalization NormalizationOf(const MeshModel& model);

// What a display mode draws: the faces (from positions and normals computed
// as the pieces are drawn) and the outlines (from the same positions and the
// outline indices, which are filled ahead).
struct BufferWish {
  bool normals = false;
  bool outlines = false;
};

// The contents of a mesh's buffers filled ahead of the view, on any thread,
// into memory of their own from which a context can draw without a copy. The
// memory must outlive every buffer that draws from it.
class PreparedMeshArrays {
 public:
  // The arrays of the mesh, whose bounds are set, as the view would fill them
  // for `wish`; null when the memory cannot be had, the mesh is empty or
  // `wish` has no outlines (nothing else is filled ahead).
  static std::unique_ptr<PreparedMeshArrays> Prepare(const MeshModel& model, BufferWish wish);
  // The same for a mesh the view puts at `place` rather than its own normalisation.
  static std::unique_ptr<PreparedMeshArrays> Prepare(const MeshModel& model, BufferWish wish,
                                                     const Normalization& place);
  ~PreparedMeshArrays();
  PreparedMeshArrays(const PreparedMeshArrays&) = delete;
  PreparedMeshArrays& operator=(const PreparedMeshArrays&) = delete;

  // Whether these are the arrays the view would fill now.
  bool Fits(const Normalization& normalization, BufferWish wish) const;
  const MeshBufferCounts& Counts() const { return m_counts; }
  // Makes the buffers of the current context draw from this memory (the
  // buffers not wished for keep theirs). False where the context cannot; the
  // buffers wished for must then be filled anew before this memory goes.
  bool HandTo(const MeshBufferNames& names) const;
  // Gives the buffers that draw from this memory, other than those `refilled`
  // names, storage of their own with the same contents, and waits until the
  // context has stopped reading this memory.
  void TakeBack(const MeshBufferNames& names, BufferWish refilled) const;

 private:
  PreparedMeshArrays() = default;
  // Prepare, with running out of memory thrown.
  static std::unique_ptr<PreparedMeshArrays> Build(const MeshModel& model, BufferWish wish, const Normalization& place);

  Normalization m_normalization;
  BufferWish m_wish;
  MeshBufferCounts m_counts;
  void* m_memory = nullptr;
  size_t m_bytes = 0;
  uint16_t* m_outlines = nullptr;
};

}  // namespace ketmo
