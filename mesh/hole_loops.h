#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"
#include "mesh/mesh_topology.h"

namespace ketmo {

// The holes of a mesh as loops of open sides (a side alone on its edge),
// walked head to tail on welded positions. Each loop is simple: it passes
// every position once. Where open sides of several fans of elements meet at
// one position (holes that touch there, or a lone element in a hole that
// touches the rim at its corners), the walk goes on across the hole it
// follows to the next fan round the position, and a walk that still comes
// back to a position it passed is cut there into two loops.
//
// A fan that faces the other way from the one the walk comes from (an
// element turned over in the hole) is followed against its sides: its
// sides then belong to the hole beside them, not to a loop of their own that
// a patch would repeat or cross. Each loop runs the way most of its sides
// run; a side that runs the other way belongs to an element that must be
// turned to fit the patch.
struct HoleLoops {
  // The loops one after another, each in the order it is walked: loop i is
  // sides[starts[i]] .. sides[starts[i + 1] - 1], and side j ends where side
  // j + 1 starts (each walked from its end to its start where against[j]).
  std::vector<MeshTopology::Side> sides;
  std::vector<uint8_t> against;
  std::vector<size_t> starts{0};
  // Runs of open sides that close no loop: where neighbouring elements face
  // opposite ways (a band with a half twist) the sides meet head to head.
  int64_t brokenChains = 0;

  size_t Count() const { return starts.size() - 1; }
};

// Finds the loops of the topology's mesh; throws std::bad_alloc when memory runs out.
void FindHoleLoops(const MeshModel& model, const MeshTopology& topology, HoleLoops& loops);

}  // namespace ketmo
