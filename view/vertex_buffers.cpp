#include "view/vertex_buffers.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

#include "mesh/parallel_chunks.h"

namespace ketmo {
namespace {

// Readers give three or four corners; anything but three is a quadrilateral.
int Corners(const MeshElement& element) { return element.cornerCount == 3 ? 3 : 4; }

// Positions within reach of a batch's 16-bit outline indices; the batches are
// also the pieces of the fills shared among the cores.
constexpr int64_t kBatchPositions = 65536;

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

}  // namespace

MeshBufferCounts CountMeshBuffers(const MeshModel& model) {
  MeshBufferCounts counts;
  OutlineBatch batch{0, 0, 0, 0, 0};
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const bool quad = Corners(model.elements[e]) == 4;
    const int vertices = quad ? 6 : 3;
    // Every position of a batch is within reach of a 16-bit index.
    if (counts.faceVertices + vertices - batch.baseVertex > kBatchPositions) {
      batch.toElement = e;
      counts.outlineBatches.push_back(batch);
      batch = {e, e, counts.outlineIndices, 0, counts.faceVertices};
    }
    counts.faceVertices += vertices;
    const int indices = quad ? 8 : 6;
    counts.outlineIndices += indices;
    batch.indexCount += indices;
  }
  if (model.elementCount > 0) {
    batch.toElement = model.elementCount;
    counts.outlineBatches.push_back(batch);
  }
  return counts;
}

int64_t NormalArrayBytes(const MeshBufferCounts& counts) {
  return kNormalLead + 4 * counts.faceVertices;
}

void FillFaceArrays(const MeshModel& model, const MeshBufferCounts& counts, double scale, const double offset[3],
                    float* positions, float* normals) {
  const MeshNode* nodes = model.nodes;
  // Read only as part of the first vertex's unused normal; zero, not whatever the storage held.
  if (normals) normals[0] = normals[1] = 0.0f;
  RunParallel(counts.outlineBatches.size(), [&](size_t b) {
    const OutlineBatch& batch = counts.outlineBatches[b];
    float* position = positions + 3 * batch.baseVertex;
    float* normal = normals ? normals + kNormalLead / 4 + batch.baseVertex : nullptr;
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
      *normal++ = float(n.x);
      *normal++ = float(n.y);
      *normal++ = float(n.z);
    };
    for (int32_t e = batch.fromElement; e < batch.toElement; ++e) {
      const MeshElement& element = model.elements[e];
      triangle(element, 0, 1, 2);
      if (Corners(element) == 4) triangle(element, 0, 2, 3);
    }
  });
}

void FillOutlineArray(const MeshModel& model, const MeshBufferCounts& counts, uint16_t* indices) {
  RunParallel(counts.outlineBatches.size(), [&](size_t b) {
    const OutlineBatch& batch = counts.outlineBatches[b];
    uint16_t* index = indices + batch.firstIndex;
    uint16_t base = 0;
    for (int32_t e = batch.fromElement; e < batch.toElement; ++e) {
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
  });
}

void FillFaceBuffers(const MeshModel& model, const MeshBufferCounts& counts, double scale, const double offset[3],
                     const MeshBufferNames& names, bool normals) {
  const int64_t vertices = counts.faceVertices;
  auto* positions = static_cast<float*>(MapNewBuffer(GL_ARRAY_BUFFER, names.positions, 12 * vertices));
  auto* normalData = normals ? static_cast<float*>(MapNewBuffer(GL_ARRAY_BUFFER, names.normals, NormalArrayBytes(counts))) : nullptr;
  if (positions && (!normals || normalData)) FillFaceArrays(model, counts, scale, offset, positions, normalData);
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

void DrawFaceBuffers(const MeshBufferNames& names, int64_t vertices) {
  if (vertices <= 0) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, names.positions);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, names.normals);
  glNormalPointer(GL_FLOAT, 4, nullptr);
  glShadeModel(GL_FLAT);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices));
  glShadeModel(GL_SMOOTH);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void DrawOutlineBuffer(const MeshBufferNames& names, const std::vector<OutlineBatch>& batches) {
  if (batches.empty()) return;
  std::vector<GLsizei> counts;
  std::vector<const void*> offsets;
  std::vector<GLint> bases;
  for (const OutlineBatch& batch : batches) {
    counts.push_back(GLsizei(batch.indexCount));
    offsets.push_back(reinterpret_cast<const void*>(uintptr_t(batch.firstIndex) * sizeof(uint16_t)));
    bases.push_back(GLint(batch.baseVertex));
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, names.positions);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names.outlines);
  glMultiDrawElementsBaseVertex(GL_LINES, counts.data(), GL_UNSIGNED_SHORT, offsets.data(), GLsizei(batches.size()),
                                bases.data());
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace ketmo
