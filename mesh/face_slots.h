#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"
#include "mesh/polygon_faces.h"

namespace ketmo {

// The faces of a text mesh, read in parallel chunks, go straight into the
// element array: face f is element f, as it is while every face before it is
// a triangle or a quadrilateral. The faces that are not (one cut into several
// triangles, one of too few corners, one beyond the slots) are set aside chunk
// by chunk and placed, the elements after them moved, once every node is known.
class FaceSlots {
 public:
  // The faces of one chunk, given in file order.
  struct Chunk {
    int64_t first = -1;  // the chunk's faces [first, end), -1 when it has none
    int64_t end = -1;
    struct Odd {
      int64_t face;
      size_t firstCorner;
      int32_t corners;
    };
    std::vector<Odd> odd;
    std::vector<int32_t> oddCorners;
  };

  // `faceCount` faces in `chunks` chunks; the slots the model's element array
  // must hold, as the elements of the faces that fill one each.
  FaceSlots(int64_t faceCount, size_t chunks);
  int32_t Slots() const { return m_slots; }

  // Face `face` with its corners (node indices within the model), from the
  // thread that reads chunk `chunk`.
  void Put(size_t chunk, int64_t face, const int32_t* corners, size_t count, MeshModel& model) {
    Chunk& faces = m_chunks[chunk];
    if (faces.first < 0) faces.first = face;
    faces.end = face + 1;
    if ((count == 3 || count == 4) && face < m_slots) {
      WriteFaceElements(model.nodes, corners, int32_t(count), &model.elements[face]);
      return;
    }
    faces.odd.push_back({face, faces.oddCorners.size(), int32_t(count)});
    faces.oddCorners.insert(faces.oddCorners.end(), corners, corners + count);
  }

  // Once every face is put: the elements of all faces and the faces skipped
  // for fewer than three corners.
  int64_t ElementCount() const;
  int64_t Skipped() const;

  // Places the set-aside faces' elements, moving the others to make room (in
  // a new element array of ElementCount entries, at most INT32_MAX). False
  // when that array cannot be had (the out-of-memory message raised); the
  // model then keeps its arrays.
  bool Place(MeshModel& model);

 private:
  int32_t m_slots;
  int64_t m_faceCount;
  std::vector<Chunk> m_chunks;
};

}  // namespace ketmo
