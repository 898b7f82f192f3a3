#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/mesh_model.h"
#include "mesh/mesh_topology.h"

// The open sides of a mesh (sides alone on their edges), by the positions
// they start and end at, and the fans of elements they bound round a
// position: what the walk round the holes and the facing of their rims read.
namespace ketmo {

using Side = MeshTopology::Side;

// Every side that is alone on its edge, in element order.
std::vector<Side> OpenSides(const MeshModel& model, const MeshTopology& topology);

// The open sides by the position they start at and by the one they end at,
// with what the walk keeps per side (used or not) and per position (where it
// stands on the current trail). The positions the sides touch are numbered
// anew from 0 ("spots"), so that the index takes memory for the open sides
// only, however large the mesh around them.
class OpenSideIndex {
 public:
  OpenSideIndex(const MeshTopology& topology, const std::vector<Side>& sides);

  size_t Count() const { return m_sides.size(); }
  uint32_t Spots() const { return uint32_t(m_position.size()); }
  Side At(size_t slot) const { return m_sides[slot]; }
  uint32_t StartOf(size_t slot) const { return m_start[slot]; }
  uint32_t EndOf(size_t slot) const { return m_end[slot]; }
  // The topology's position of a spot.
  uint32_t PositionOf(uint32_t spot) const { return m_position[spot]; }
  bool Used(size_t slot) const { return m_used[slot]; }
  void Use(size_t slot) { m_used[slot] = true; }

  // The slots of the sides that start at the spot.
  std::pair<size_t, size_t> From(uint32_t spot) const { return {m_fromFirst[spot], m_fromFirst[spot + 1]}; }
  // Calls visit(slot) for the sides that end at the spot.
  template <typename Visit>
  void VisitInto(uint32_t spot, Visit&& visit) const {
    for (uint32_t i = m_intoFirst[spot]; i < m_intoFirst[spot + 1]; ++i) visit(size_t(m_into[i]));
  }
  // How many open sides start or end at the spot.
  size_t SidesAt(uint32_t spot) const {
    return m_fromFirst[spot + 1] - m_fromFirst[spot] + m_intoFirst[spot + 1] - m_intoFirst[spot];
  }
  // More open sides leave the spot than arrive: a run that closes no loop starts there.
  bool Source(uint32_t spot) const {
    return m_fromFirst[spot + 1] - m_fromFirst[spot] > m_intoFirst[spot + 1] - m_intoFirst[spot];
  }
  // Where on the trail the step leaving the spot stands (-1: not on it).
  int64_t& TrailIndex(uint32_t spot) { return m_trailIndex[spot]; }

 private:
  void NumberSpots(const MeshTopology& topology, const std::vector<Side>& sides, std::vector<uint32_t>& from,
                   std::vector<uint32_t>& to);

  std::vector<Side> m_sides;                       // per slot, by start spot
  std::vector<uint32_t> m_start;                   // per slot: its side's start spot
  std::vector<uint32_t> m_end;                     // per slot: its side's end spot
  std::vector<uint32_t> m_fromFirst, m_intoFirst;  // per spot + 1: where its slots start in m_sides, in m_into
  std::vector<uint32_t> m_into;                    // the slots by end spot
  std::vector<uint32_t> m_position;                // per spot: the topology's position
  std::vector<bool> m_used;
  std::vector<int64_t> m_trailIndex;
};

// Where a side starts, or ends when `end`.
const MeshNode& SidePlace(const MeshModel& model, Side side, bool end);

// The other open side of the fan of elements that `side` bounds round
// `position` (where it ends; where it starts when `against`): turning about
// the position from its element across edges of two consistently oriented
// sides to the first open side. ~0 when the fan is broken (a non-manifold or
// inconsistent edge).
Side SameFanOther(const MeshModel& model, const MeshTopology& topology, Side side, bool against, uint32_t position);

}  // namespace ketmo
