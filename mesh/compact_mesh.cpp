/*
 * Reorders the elements in place, welds their corners into positions, then fills a new node array
 * while renumbering the elements, and swaps that array in last.
 */
#include "mesh/compact_mesh.h"

#include <algorithm>
#include <new>

#include "mesh/fetch_ahead.h"
#include "mesh/mesh_topology.h"
#include "mesh/ordered_mesh.h"
#include "mesh/zeroed_storage.h"

namespace ketmo {

int CompactMesh(MeshModel& model) {
  if (model.elementCount <= 0) return 0;
  try {
    {
      const OrderedMesh ordered(model);
      if (ordered.Originals()) std::copy_n(ordered.Model().elements, model.elementCount, model.elements);
    }
    MeshTopology topology;
    if (!topology.Weld(model)) return ReportOutOfMemory();
    const uint32_t positions = topology.Positions();
    auto* nodes = static_cast<MeshNode*>(AllocateZeroed(size_t(positions) * sizeof(MeshNode)));
    if (!nodes) return ReportOutOfMemory();
    for (int32_t e = 0; e < model.elementCount; ++e) {
      FetchCorners(model, e + kFetchAhead);
      MeshElement& element = model.elements[e];
      for (int32_t k = 0; k < element.cornerCount; ++k) {
        const uint32_t position = topology.PositionOf(e, k);
        // The old index must be read here, before the next line overwrites it; corners sharing a
        // position write the same slot again.
        nodes[position] = model.nodes[element.indices[k]];
        element.indices[k] = int32_t(position);
      }
      // A triangle's unused fourth index would otherwise keep a number from the old node array.
      for (int32_t k = element.cornerCount; k < 4; ++k) element.indices[k] = 0;
    }
    // The size comes from the capacity, so this must precede its update below.
    ReleaseZeroed(model.nodes, size_t(model.nodeCapacity) * sizeof(MeshNode));
    model.nodes = nodes;
    model.nodeCount = model.nodeCapacity = int32_t(positions);
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  }
  return 0;
}

}  // namespace ketmo
