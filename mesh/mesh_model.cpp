/*
 * Owns the storage behind a mesh: both arrays come from AllocateZeroed and go back through
 * ReleaseZeroed, which is told their size in bytes, so each capacity must match its array until
 * the release. Callers fill the arrays and set the counts themselves, then ask for the bounds. A
 * failed allocation goes through one process-wide handler and comes back as 1.
 */
#include "mesh/mesh_model.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "mesh/zeroed_storage.h"
#include "res/strings.h"

namespace {

void WriteToStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

// Atomic: a worker thread may raise the message while the window thread
// puts another handler in place for a read.
std::atomic<MeshMessageHandler> g_outOfMemoryHandler{&WriteToStandardError};

void ReleaseNodes(MeshModel& model) {
  ketmo::ReleaseZeroed(model.nodes, size_t(model.nodeCapacity) * sizeof(MeshNode));
  model.nodes = nullptr;
  model.nodeCapacity = 0;
}

void ReleaseElements(MeshModel& model) {
  ketmo::ReleaseZeroed(model.elements, size_t(model.elementCapacity) * sizeof(MeshElement));
  model.elements = nullptr;
  model.elementCapacity = 0;
}

}  // namespace

int ReportOutOfMemory() {
  // Loaded once, so that the handler tested is the one called even if another thread swaps it in
  // between.
  if (const MeshMessageHandler handler = g_outOfMemoryHandler.load()) handler(ketmo::text::kOutOfMemory);
  return 1;
}

MeshMessageHandler SetOutOfMemoryHandler(MeshMessageHandler handler) {
  // The previous handler is returned, so a caller can put it back afterwards; null selects
  // standard error.
  return g_outOfMemoryHandler.exchange(handler ? handler : &WriteToStandardError);
}

int AllocateMesh(MeshModel& model, int32_t nodeCapacity, int32_t elementCapacity) {
  // The old arrays go first, so a failure below leaves the model without its former mesh.
  ReleaseNodes(model);
  ReleaseElements(model);
  if (nodeCapacity < 0 || elementCapacity < 0) return ReportOutOfMemory();

  void* nodes = ketmo::AllocateZeroed(size_t(nodeCapacity) * sizeof(MeshNode));
  if (!nodes) return ReportOutOfMemory();
  model.nodes = static_cast<MeshNode*>(nodes);
  model.nodeCapacity = nodeCapacity;

  // A node array obtained before a failure here stays with the model until FreeMesh.
  void* elements = ketmo::AllocateZeroed(size_t(elementCapacity) * sizeof(MeshElement));
  if (!elements) return ReportOutOfMemory();
  model.elements = static_cast<MeshElement*>(elements);
  model.elementCapacity = elementCapacity;
  return 0;
}

int ReserveElements(MeshModel& model, int32_t capacity) {
  if (capacity <= model.elementCapacity) return 0;
  // With room for 1000, asking for 1001 gives 1500 and asking for 4000 gives 4000. The product is
  // taken in 64 bits because three times a large capacity overflows 32.
  const int64_t grown = std::max<int64_t>(capacity, int64_t(model.elementCapacity) * 3 / 2);
  const int32_t newCapacity = int32_t(std::min<int64_t>(grown, INT32_MAX));
  void* elements = ketmo::AllocateZeroed(size_t(newCapacity) * sizeof(MeshElement));
  if (!elements) return ReportOutOfMemory();
  if (model.elementCount > 0) std::memcpy(elements, model.elements, size_t(model.elementCount) * sizeof(MeshElement));
  // Only after the copy, which reads the old array; the release also zeroes the capacity, so the
  // new one is set last.
  ReleaseElements(model);
  model.elements = static_cast<MeshElement*>(elements);
  model.elementCapacity = newCapacity;
  return 0;
}

void ComputeBounds(MeshModel& model) {
  if (model.nodeCount < 1 || !model.nodes) return;
  const MeshNode& first = model.nodes[0];
  // Starting from a node, not from 0, keeps the origin out of the box: x from 5 to 9 gives a
  // minimum of 5.
  model.minX = model.maxX = first.x;
  model.minY = model.maxY = first.y;
  model.minZ = model.maxZ = first.z;
  for (int32_t i = 1; i < model.nodeCount; ++i) {
    const MeshNode& n = model.nodes[i];
    if (n.x < model.minX) model.minX = n.x;
    if (n.x > model.maxX) model.maxX = n.x;
    if (n.y < model.minY) model.minY = n.y;
    if (n.y > model.maxY) model.maxY = n.y;
    if (n.z < model.minZ) model.minZ = n.z;
    if (n.z > model.maxZ) model.maxZ = n.z;
  }
}

void FreeMesh(MeshModel& model) {
  ReleaseNodes(model);
  ReleaseElements(model);
  model.nodeCount = 0;
  model.elementCount = 0;
}

Vector3 FacetNormal(const MeshNode& p0, const MeshNode& p1, const MeshNode& p2) {
  const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
  const double bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
  // Corners (0,0,0), (2,0,0), (0,2,0) give (0,0,4), which scales to (0,0,1).
  const double nx = ay * bz - az * by;
  const double ny = az * bx - ax * bz;
  const double nz = ax * by - ay * bx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A NaN length fails this test as well as a zero one.
  if (!(length > 0.0)) return {0.0, 0.0, 0.0};
  return {nx / length, ny / length, nz / length};
}

void FlipCorners(MeshElement& element) {
  // A quadrilateral a b c d passes through a c b d here.
  std::swap(element.indices[1], element.indices[2]);
  if (element.cornerCount == 4) std::swap(element.indices[0], element.indices[3]);
}
