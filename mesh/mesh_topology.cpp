#include "mesh/mesh_topology.h"

#include <cmath>
#include <cstring>
#include <new>

namespace ketmo {

namespace {

constexpr uint32_t kNeeded = 0xFFFFFFFEu;
constexpr uint32_t kEmpty = 0xFFFFFFFFu;

uint64_t Bits(double value) {
  value += 0.0;  // -0 and +0 are one coordinate
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

uint64_t HashOf(const MeshNode& node) {
  uint64_t h = Bits(node.x) * 0x9E3779B97F4A7C15ull;
  h = (h ^ (h >> 29)) + Bits(node.y) * 0xC2B2AE3D27D4EB4Full;
  h = (h ^ (h >> 31)) + Bits(node.z) * 0x165667B19E3779F9ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

bool SameCoordinates(const MeshNode& a, const MeshNode& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The smallest power of two that holds `count` entries at most three quarters full.
size_t TableSize(size_t count) {
  size_t size = 16;
  while (size * 3 / 4 < count) size *= 2;
  return size;
}

}  // namespace

bool MeshTopology::Build(const MeshModel& model) { return Weld(model) && ListSides(); }

bool MeshTopology::Weld(const MeshModel& model) {
  m_model = &model;
  m_positions = 0;
  try {
    m_positionOf.assign(size_t(model.nodeCount), kEmpty);
    size_t used = 0;
    for (int32_t e = 0; e < model.elementCount; ++e) {
      const MeshElement& element = model.elements[e];
      for (int32_t k = 0; k < element.cornerCount; ++k) {
        uint32_t& position = m_positionOf[size_t(element.indices[k])];
        if (position == kEmpty) {
          position = kNeeded;
          ++used;
        }
      }
    }
    // Open addressing over node numbers; a node's position is that of the
    // first node with its coordinates, numbered in node order.
    std::vector<uint32_t> table(TableSize(used), kEmpty);
    const size_t mask = table.size() - 1;
    for (int32_t i = 0; i < model.nodeCount; ++i) {
      uint32_t& position = m_positionOf[size_t(i)];
      if (position != kNeeded) {
        position = kNoPosition;
        continue;
      }
      const MeshNode& node = model.nodes[i];
      // A coordinate that is not a number equals nothing, not even itself.
      if (std::isnan(node.x) || std::isnan(node.y) || std::isnan(node.z)) {
        position = m_positions++;
        continue;
      }
      for (size_t slot = HashOf(node) & mask;; slot = (slot + 1) & mask) {
        const uint32_t other = table[slot];
        if (other == kEmpty) {
          table[slot] = uint32_t(i);
          position = m_positions++;
          break;
        }
        if (SameCoordinates(model.nodes[other], node)) {
          position = m_positionOf[other];
          break;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    m_positionOf = {};
    return false;
  }
  return true;
}

bool MeshTopology::ListSides() {
  const MeshModel& model = *m_model;
  try {
    // Counted by the position each side starts at, then placed: every
    // position's sides in element order.
    m_firstSide.assign(size_t(m_positions) + 1, 0);
    for (int32_t e = 0; e < model.elementCount; ++e) {
      for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
        const Side side = SideOf(e, k);
        if (From(side) != To(side)) ++m_firstSide[From(side) + 1];
      }
    }
    for (size_t p = 1; p < m_firstSide.size(); ++p) m_firstSide[p] += m_firstSide[p - 1];
    m_sides.resize(m_firstSide.back());
    // The start of each list serves as its cursor, then moves back one list.
    for (int32_t e = 0; e < model.elementCount; ++e) {
      for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
        const Side side = SideOf(e, k);
        if (From(side) != To(side)) m_sides[m_firstSide[From(side)]++] = side;
      }
    }
    for (size_t p = m_firstSide.size() - 1; p > 0; --p) m_firstSide[p] = m_firstSide[p - 1];
    m_firstSide[0] = 0;
  } catch (const std::bad_alloc&) {
    m_firstSide = {};
    m_sides = {};
    return false;
  }
  return true;
}

MeshTopology::EdgeSides MeshTopology::SidesOnEdge(Side side) const {
  EdgeSides edge;
  const uint32_t from = From(side), to = To(side);
  if (from == to) return edge;
  bool firstSet = false;
  auto take = [&](Side other) {
    if (!firstSet || other < edge.first) edge.first = other;
    firstSet = true;
    if (other != side) edge.other = other;
  };
  for (uint32_t i = m_firstSide[from]; i < m_firstSide[from + 1]; ++i) {
    if (To(m_sides[i]) == to) {
      ++edge.along;
      take(m_sides[i]);
    }
  }
  for (uint32_t i = m_firstSide[to]; i < m_firstSide[to + 1]; ++i) {
    if (To(m_sides[i]) == from) {
      ++edge.against;
      take(m_sides[i]);
    }
  }
  return edge;
}

}  // namespace ketmo
