#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

namespace ketmo {

// How a mesh's elements meet: the positions of its corners (equal coordinates
// are one position) and, for every position, the element sides that start
// there. Shared by the check and the orientation; built in memory linear in
// the mesh (16 bytes per element for the corners' positions, 4 per side and 4
// per position for the lists) and in time linear in it but for the sorting of
// positions with many sides.
class MeshTopology {
 public:
  // A side of an element as one number: element x 4 + corner; the side runs
  // from that corner to the next.
  using Side = uint32_t;

  // Both steps below; false when memory ran out. `original`, when given,
  // holds each element's index in the caller's order (see OrderedMesh): what
  // comes first on an edge is decided in that order.
  bool Build(const MeshModel& model, const int32_t* original = nullptr);
  // The positions of the nodes the elements use. False when memory ran out
  // (std::bad_alloc is caught).
  bool Weld(const MeshModel& model);
  // The sides by the position they start at (after Weld). False when memory
  // ran out.
  bool ListSides();

  // The position of an element's corner.
  uint32_t PositionOf(int32_t element, int32_t corner) const { return m_cornerPosition[SideOf(element, corner)]; }
  uint32_t Positions() const { return m_positions; }

  static int32_t ElementOf(Side side) { return int32_t(side >> 2); }
  // Where the side comes in the caller's order of elements and corners.
  uint64_t Rank(Side side) const {
    const uint64_t element = m_original ? uint64_t(m_original[side >> 2]) : uint64_t(side >> 2);
    return element << 2 | (side & 3);
  }
  static int32_t CornerOf(Side side) { return int32_t(side & 3); }
  static Side SideOf(int32_t element, int32_t corner) { return (Side(element) << 2) | Side(corner); }

  // The positions a side runs from and to. A triangle's fourth entry holds
  // its first corner's position, so that only a quadrilateral's last side
  // goes back to the start.
  uint32_t From(Side side) const { return m_cornerPosition[side]; }
  uint32_t To(Side side) const { return m_cornerPosition[CornerOf(side) == 3 ? side - 3 : side + 1]; }

  // The sides on the edge of `side` (it among them): those that run the same
  // way and those that run the other way. Sides whose two corners share a
  // position lie on no edge (both lists empty).
  struct EdgeSides {
    uint32_t along = 0;     // running the same way as the side, itself included
    uint32_t against = 0;   // running the other way
    Side first = 0;         // the first of all, in the caller's element order (Rank)
    Side other = 0;         // with exactly two sides: the one that is not `side`
  };
  // Counts them, calling visit(other) for every side on the edge: in time
  // proportional to their number, however many sides the edge's positions
  // have (a fan of thousands round one position).
  template <typename Visit>
  EdgeSides VisitEdge(Side side, Visit&& visit) const {
    EdgeSides edge;
    const uint32_t from = From(side), to = To(side);
    if (from == to) return edge;
    edge.first = side;
    uint64_t firstRank = Rank(side);
    auto take = [&](Side other) {
      if (other != side && Rank(other) < firstRank) {
        edge.first = other;
        firstRank = Rank(other);
      }
      if (other != side) edge.other = other;
      visit(other);
    };
    VisitSidesBetween(from, to, [&](Side other) {
      ++edge.along;
      take(other);
    });
    VisitSidesBetween(to, from, [&](Side other) {
      ++edge.against;
      take(other);
    });
    return edge;
  }
  // The same counts and first side without visiting (`other` is left 0): in
  // time independent of the number of sides on the edge (thousands of copies
  // of one element).
  EdgeSides EdgeOf(Side side) const;

  // Calls visit(side) for every side that starts at `position` (sides whose
  // two corners share a position are in no list): in element order, or, at
  // a position with more than kSortedFrom sides, by where they lead.
  template <typename Visit>
  void VisitSidesFrom(uint32_t position, Visit&& visit) const {
    for (uint32_t i = m_firstSide[position]; i < m_firstSide[position + 1]; ++i) visit(m_sides[i]);
  }

  // Calls visit(side) for every side from one position to another, in the
  // caller's element order when the position has more than kSortedFrom sides.
  template <typename Visit>
  void VisitSidesBetween(uint32_t from, uint32_t to, Visit&& visit) const {
    const Side* begin = m_sides.data() + m_firstSide[from];
    const Side* end = m_sides.data() + m_firstSide[from + 1];
    if (end - begin <= kSortedFrom) {
      for (; begin != end; ++begin) {
        if (To(*begin) == to) visit(*begin);
      }
      return;
    }
    for (begin = SortedRunStart(begin, end, to); begin != end && To(*begin) == to; ++begin) visit(*begin);
  }

  // A position with more sides than this has them sorted by the position
  // they lead to, then by Rank, so that the sides of one edge are found by
  // halving instead of a walk over all of them.
  static constexpr ptrdiff_t kSortedFrom = 32;

 private:
  // Weld for a mesh whose elements share their nodes.
  bool WeldNodes(const MeshModel& model);
  // In a sorted list: the first side that leads to `to` or beyond.
  const Side* SortedRunStart(const Side* begin, const Side* end, uint32_t to) const;

  const MeshModel* m_model = nullptr;
  const int32_t* m_original = nullptr;  // per element: its index in the caller's order
  std::vector<uint32_t> m_cornerPosition;  // per side (element x 4 + corner)
  uint32_t m_positions = 0;
  std::vector<uint32_t> m_firstSide;  // per position + 1: where its sides start in m_sides
  std::vector<Side> m_sides;
};

}  // namespace ketmo
