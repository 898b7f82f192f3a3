/*
 * Finds the sides of a mesh that no other side shares an edge with, and indexes them by where they
 * start and end. OpenSides tests each side against the topology on several threads; OpenSideIndex
 * renumbers the positions those sides touch through NumberSpots, which must run first, and sorts
 * the sides into slots by counting. SameFanOther needs no index: it turns element by element about
 * one position until it meets the next open side.
 */
#include "mesh/open_sides.h"

#include "mesh/parallel_chunks.h"

namespace ketmo {

// Every side that is alone on its edge, in element order.
std::vector<Side> OpenSides(const MeshModel& model, const MeshTopology& topology) {
  constexpr int32_t kRanges = 16;
  // Each range fills its own list, so the threads need no lock, and joining the lists in range
  // order below gives the element order.
  std::vector<std::vector<Side>> found(kRanges);
  RunParallel(kRanges, [&](size_t range) {
    const int64_t n = model.elementCount;
    // Multiplied in 64 bits before dividing: 40 elements give range 1 the elements 2 to 4, and no
    // element is lost or taken twice.
    const int32_t from = int32_t(n * int64_t(range) / kRanges), to = int32_t(n * int64_t(range + 1) / kRanges);
    for (int32_t e = from; e < to; ++e) {
      for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
        const Side side = MeshTopology::SideOf(e, k);
        const uint32_t from = topology.From(side), to = topology.To(side);
        if (from == to) continue;
        // Most sides have one running back: one list to look at, not both.
        bool back = false;
        topology.VisitSidesFrom(to, [&](Side other) { back = back || topology.To(other) == from; });
        if (back) continue;
        uint32_t along = 0;
        topology.VisitSidesFrom(from, [&](Side other) { along += topology.To(other) == to ? 1 : 0; });
        if (along == 1) found[range].push_back(side);
      }
    }
  });
  std::vector<Side> sides;
  for (const auto& range : found) sides.insert(sides.end(), range.begin(), range.end());
  return sides;
}

OpenSideIndex::OpenSideIndex(const MeshTopology& topology, const std::vector<Side>& sides) {
  std::vector<uint32_t> from(sides.size()), to(sides.size());
  NumberSpots(topology, sides, from, to);
  const size_t spots = m_position.size();
  // Each side's slot: its sides by start spot, in the order given (the elements').
  m_fromFirst.assign(spots + 1, 0);
  m_intoFirst.assign(spots + 1, 0);
  // Counted one place up, so that the running sums below become first slots: sides starting at
  // spots 0, 0 and 1 give 0 2 1, then 0 2 3.
  for (size_t i = 0; i < sides.size(); ++i) ++m_fromFirst[from[i] + 1], ++m_intoFirst[to[i] + 1];
  for (size_t spot = 0; spot < spots; ++spot) {
    m_fromFirst[spot + 1] += m_fromFirst[spot];
    m_intoFirst[spot + 1] += m_intoFirst[spot];
  }
  m_sides.resize(sides.size());
  m_end.resize(sides.size());
  std::vector<uint32_t> next(m_fromFirst.begin(), m_fromFirst.end() - 1);
  for (size_t i = 0; i < sides.size(); ++i) {
    const uint32_t slot = next[from[i]]++;
    m_sides[slot] = sides[i];
    m_end[slot] = to[i];
  }
  m_into.resize(sides.size());
  next.assign(m_intoFirst.begin(), m_intoFirst.end() - 1);
  for (uint32_t slot = 0; slot < m_sides.size(); ++slot) m_into[next[m_end[slot]]++] = slot;
  m_start.resize(sides.size());
  for (uint32_t spot = 0; spot < spots; ++spot) {
    for (uint32_t slot = m_fromFirst[spot]; slot < m_fromFirst[spot + 1]; ++slot) m_start[slot] = spot;
  }
  m_used.assign(sides.size(), false);
  m_trailIndex.assign(spots, -1);
}

// Spots numbered in the order the sides first touch them, through a table
// of the positions at most half full.
void OpenSideIndex::NumberSpots(const MeshTopology& topology, const std::vector<Side>& sides,
                                std::vector<uint32_t>& from, std::vector<uint32_t>& to) {
  constexpr uint32_t kFree = ~uint32_t(0);
  // A side brings at most two new positions, so four places per side keep free ones, and a search
  // for an unseen position ends at one.
  size_t size = 16;
  while (size < 4 * sides.size()) size *= 2;
  const size_t mask = size - 1;
  std::vector<uint32_t> keys(size, kFree), numbers(size);
  auto number = [&](uint32_t position) {
    for (size_t at = (uint64_t(position) * 0x9E3779B97F4A7C15ull >> 20) & mask;; at = (at + 1) & mask) {
      if (keys[at] == position) return numbers[at];
      if (keys[at] == kFree) {
        keys[at] = position;
        numbers[at] = uint32_t(m_position.size());
        m_position.push_back(position);
        return numbers[at];
      }
    }
  };
  for (size_t i = 0; i < sides.size(); ++i) {
    from[i] = number(topology.From(sides[i]));
    to[i] = number(topology.To(sides[i]));
  }
}

const MeshNode& SidePlace(const MeshModel& model, Side side, bool end) {
  const MeshElement& element = model.elements[MeshTopology::ElementOf(side)];
  const int32_t corner = MeshTopology::CornerOf(side);
  return model.nodes[element.indices[end ? (corner + 1) % element.cornerCount : corner]];
}

Side SameFanOther(const MeshModel& model, const MeshTopology& topology, Side side, bool against, uint32_t position) {
  auto turnFrom = [&](Side s) {
    const int32_t e = MeshTopology::ElementOf(s), corners = model.elements[e].cornerCount;
    // The side after s starts where s ends, the one before ends where s starts; adding corners - 1
    // steps back without a negative remainder, from corner 0 of 3 to 2.
    return MeshTopology::SideOf(e, (MeshTopology::CornerOf(s) + (against ? corners - 1 : 1)) % corners);
  };
  // Each turn enters another element with a side at the position.
  size_t limit = 1;
  // Bounds the turning, so that a fan without an open side ends in ~0 instead of going round for
  // ever.
  topology.VisitSidesFrom(position, [&](Side) { ++limit; });
  Side turn = turnFrom(side);
  for (size_t k = 0; k <= limit; ++k) {
    const MeshTopology::EdgeSides edge = topology.VisitEdge(turn, [](Side) {});
    if (edge.along + edge.against == 1) return turn;
    if (edge.along != 1 || edge.against != 1) return ~Side(0);
    turn = turnFrom(edge.other);
  }
  return ~Side(0);
}

}  // namespace ketmo
