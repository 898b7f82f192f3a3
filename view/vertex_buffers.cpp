#include "view/vertex_buffers.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mesh/parallel_chunks.h"

namespace ketmo {
namespace {

// Elements per piece of the work shared among the cores.
constexpr int32_t kPieceElements = 65536;

// A software rasterizer (llvmpipe) bins a whole draw before it rasterizes it,
// and keeps the memory of the binned scenes for later frames: one draw of a
// million triangles left about 60 MB behind. Drawn in pieces (of this many
// triangles, or of the outlines of this many triangles: lines cross more tiles),
// with at most eight pieces waiting to be rasterized, the memory stays small,
// and pieces are binned while the ones before are rasterized (with two waiting,
// the rasterizer ran dry and frames took up to a third longer). The pieces come
// in the order of the whole, so the pixels are the same.
constexpr int64_t kFacePieceTriangles = 65536;
constexpr int64_t kOutlinePieceTriangles = 16384;

bool HasFences() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > 3 || (major == 3 && minor >= 2);
}

// Calls draw(first, count) for consecutive ranges of `total` of at most `piece`.
template <class Draw>
void DrawInPieces(int64_t total, int64_t piece, Draw draw) {
  if (total <= piece || !HasFences()) {
    draw(0, total);
    return;
  }
  constexpr int kWaiting = 8;
  constexpr GLuint64 kLongestWaitNs = 1000000000;
  GLsync waiting[kWaiting] = {};
  for (int64_t first = 0, k = 0; first < total; first += piece, ++k) {
    GLsync& slot = waiting[k % kWaiting];
    if (slot) {
      glClientWaitSync(slot, 0, kLongestWaitNs);
      glDeleteSync(slot);
      slot = nullptr;
    }
    draw(first, std::min(piece, total - first));
    slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the piece goes to the rasterizer now
  }
  for (GLsync& slot : waiting) {
    if (slot) glDeleteSync(slot);
  }
}

// Readers give three or four corners; anything but three is a quadrilateral.
int Corners(const MeshElement& element) { return element.cornerCount == 3 ? 3 : 4; }

// Where each piece of elements starts in the positions and in the outline
// indices: a triangle takes 3 positions and 6 indices, a quadrilateral 6 and 8.
struct Piece {
  int32_t from, to;
  int64_t firstVertex, firstIndex;
};

std::vector<Piece> Pieces(const MeshModel& model) {
  std::vector<Piece> pieces;
  int64_t vertex = 0, index = 0;
  for (int32_t from = 0; from < model.elementCount; from += kPieceElements) {
    const int32_t to = std::min(model.elementCount, from + kPieceElements);
    pieces.push_back({from, to, vertex, index});
    for (int32_t e = from; e < to; ++e) {
      const bool quad = Corners(model.elements[e]) == 4;
      vertex += quad ? 6 : 3;
      index += quad ? 8 : 6;
    }
  }
  return pieces;
}

// A buffer of `bytes` bound to `target` under `name`, mapped for writing; null
// when it cannot be had.
void* MapNewBuffer(GLenum target, unsigned name, int64_t bytes) {
  glBindBuffer(target, name);
  glBufferData(target, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
  if (bytes == 0) return nullptr;
  return glMapBufferRange(target, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
}

}  // namespace

MeshBufferCounts CountMeshBuffers(const MeshModel& model) {
  MeshBufferCounts counts;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const bool quad = Corners(model.elements[e]) == 4;
    counts.faceVertices += quad ? 6 : 3;
    counts.outlineIndices += quad ? 8 : 6;
  }
  return counts;
}

void FillFaceBuffers(const MeshModel& model, double scale, const double offset[3], const MeshBufferNames& names,
                     bool normals) {
  const std::vector<Piece> pieces = Pieces(model);
  const int64_t vertices = CountMeshBuffers(model).faceVertices;
  auto* positions = static_cast<float*>(MapNewBuffer(GL_ARRAY_BUFFER, names.positions, 12 * vertices));
  auto* normalData = normals ? static_cast<float*>(MapNewBuffer(GL_ARRAY_BUFFER, names.normals, 12 * vertices)) : nullptr;
  if (positions && (!normals || normalData)) {
    const MeshNode* nodes = model.nodes;
    RunParallel(pieces.size(), [&](size_t p) {
      const Piece& piece = pieces[p];
      float* position = positions + 3 * piece.firstVertex;
      float* normal = normalData ? normalData + 3 * piece.firstVertex : nullptr;
      auto put = [&](const MeshNode& node) {
        *position++ = float(scale * node.x + offset[0]);
        *position++ = float(scale * node.y + offset[1]);
        *position++ = float(scale * node.z + offset[2]);
      };
      auto triangle = [&](const MeshElement& element, int a, int b, int c) {
        const MeshNode& p0 = nodes[element.indices[a]];
        const MeshNode& p1 = nodes[element.indices[b]];
        const MeshNode& p2 = nodes[element.indices[c]];
        put(p0);
        put(p1);
        put(p2);
        if (!normal) return;
        const Vector3 n = FacetNormal(p0, p1, p2);
        for (int k = 0; k < 3; ++k) {
          *normal++ = float(n.x);
          *normal++ = float(n.y);
          *normal++ = float(n.z);
        }
      };
      for (int32_t e = piece.from; e < piece.to; ++e) {
        const MeshElement& element = model.elements[e];
        triangle(element, 0, 1, 2);
        if (Corners(element) == 4) triangle(element, 0, 2, 3);
      }
    });
  }
  if (normalData) {
    glBindBuffer(GL_ARRAY_BUFFER, names.normals);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  if (positions) {
    glBindBuffer(GL_ARRAY_BUFFER, names.positions);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FillOutlineBuffer(const MeshModel& model, const MeshBufferNames& names) {
  const std::vector<Piece> pieces = Pieces(model);
  const int64_t count = CountMeshBuffers(model).outlineIndices;
  auto* indices = static_cast<uint32_t*>(MapNewBuffer(GL_ELEMENT_ARRAY_BUFFER, names.outlines, 4 * count));
  if (!indices) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return;
  }
  RunParallel(pieces.size(), [&](size_t p) {
    const Piece& piece = pieces[p];
    uint32_t* index = indices + piece.firstIndex;
    uint32_t base = uint32_t(piece.firstVertex);
    for (int32_t e = piece.from; e < piece.to; ++e) {
      // The corners among the element's positions: c0 c1 c2 of the first
      // triangle, c3 the last of the second (c0 c2 c3).
      const int corners = Corners(model.elements[e]);
      const uint32_t corner[4] = {base, base + 1, base + 2, base + 5};
      for (int c = 0; c < corners; ++c) {
        *index++ = corner[c];
        *index++ = corner[(c + 1) % corners];
      }
      base += corners == 4 ? 6 : 3;
    }
  });
  glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GenerateBuffers(unsigned names[3]) { glGenBuffers(3, names); }

void DeleteBuffers(unsigned names[3]) {
  glDeleteBuffers(3, names);
  names[0] = names[1] = names[2] = 0;
}

void DrawFaceBuffers(const MeshBufferNames& names, int64_t vertices) {
  if (vertices <= 0) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, names.positions);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, names.normals);
  glNormalPointer(GL_FLOAT, 0, nullptr);
  DrawInPieces(vertices, 3 * kFacePieceTriangles,
               [](int64_t first, int64_t count) { glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(count)); });
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void DrawOutlineBuffer(const MeshBufferNames& names, int64_t indices) {
  if (indices <= 0) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, names.positions);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names.outlines);
  DrawInPieces(indices, 6 * kOutlinePieceTriangles, [](int64_t first, int64_t count) {
    glDrawElements(GL_LINES, GLsizei(count), GL_UNSIGNED_INT, reinterpret_cast<const void*>(first * sizeof(GLuint)));
  });
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace ketmo
