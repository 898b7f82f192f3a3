#include "mesh/mesh_topology.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "mesh/fetch_ahead.h"
#include "mesh/parallel_chunks.h"

namespace ketmo {

namespace {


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

namespace {

// While the corners are welded, each entry of the corners' array holds the
// corner's hash (31 bits), or, once settled, its representative (the first
// corner at equal coordinates) marked with the top bit. A triangle's fourth
// entry is marked from the start.
constexpr uint32_t kSettled = 0x80000000u;

uint32_t Hash31(const MeshNode& node) { return uint32_t(HashOf(node) >> 33); }

// Finds the representative of each corner whose hash falls into one part, in
// a table of that part's own that grows as it fills. The parts run at once on
// one array: each writes its own corners' entries only, and every access is
// atomic, so that reading another part's entry is no race.
// The items are corners (nodeOf reads the element) or nodes (nodeOf is the
// item itself).
template <typename NodeOf>
void WeldPart(const MeshModel& model, std::vector<uint32_t>& entries, uint32_t part, uint32_t parts,
              size_t expected, NodeOf nodeOf) {
  auto entry = [&](uint32_t corner) { return std::atomic_ref<uint32_t>(entries[corner]); };
  // A slot holds the corner and its node, so that comparing coordinates
  // needs no look at the element.
  constexpr uint64_t kFree = ~uint64_t(0);
  std::vector<uint64_t> table(TableSize(expected), kFree);
  size_t mask = table.size() - 1;
  size_t filled = 0;
  auto grow = [&] {
    std::vector<uint64_t> larger(table.size() * 2, kFree);
    const size_t largerMask = larger.size() - 1;
    for (const uint64_t held : table) {
      if (held == kFree) continue;
      size_t slot = Hash31(model.nodes[held >> 32]) & largerMask;
      while (larger[slot] != kFree) slot = (slot + 1) & largerMask;
      larger[slot] = held;
    }
    table.swap(larger);
    mask = largerMask;
  };
  struct Pending {
    uint32_t corner;
    uint32_t hash;
  };
  // In corner order, each settled once its table slot, fetched a few corners
  // ahead, has arrived: so the first of equal corners is the one in the table.
  auto settle = [&](const Pending& pending) {
    const uint32_t nodeIndex = nodeOf(pending.corner);
    const MeshNode& node = model.nodes[nodeIndex];
    for (size_t slot = pending.hash & mask;; slot = (slot + 1) & mask) {
      const uint64_t held = table[slot];
      if (held == kFree) {
        table[slot] = uint64_t(nodeIndex) << 32 | pending.corner;
        entry(pending.corner).store(pending.corner | kSettled, std::memory_order_relaxed);
        if (++filled * 4 > table.size() * 3) grow();
        return;
      }
      const uint32_t otherNode = uint32_t(held >> 32);
      if (otherNode == nodeIndex || SameCoordinates(model.nodes[otherNode], node)) {
        entry(pending.corner).store(uint32_t(held) | kSettled, std::memory_order_relaxed);
        return;
      }
    }
  };
  constexpr size_t kAhead = 8;
  Pending ring[kAhead];
  size_t oldest = 0, waiting = 0;
  const uint32_t count = uint32_t(entries.size());
  for (uint32_t corner = 0; corner < count; ++corner) {
    const uint32_t hash = entry(corner).load(std::memory_order_relaxed);
    // Settled already (by its part, or as a triangle's fourth entry), or another part's.
    if ((hash & kSettled) || uint32_t((uint64_t(hash) * parts) >> 31) != part) continue;
    FetchLine(&table[hash & mask]);
    FetchLine(&model.nodes[nodeOf(corner)]);
    if (waiting == kAhead) {
      settle(ring[oldest]);
      oldest = (oldest + 1) % kAhead;
      --waiting;
    }
    ring[(oldest + waiting) % kAhead] = {corner, hash};
    ++waiting;
  }
  for (; waiting > 0; --waiting, oldest = (oldest + 1) % kAhead) settle(ring[oldest]);
}

}  // namespace

bool MeshTopology::Build(const MeshModel& model, const int32_t* original) {
  m_original = original;
  return Weld(model) && ListSides();
}

bool MeshTopology::Weld(const MeshModel& model) {
  m_model = &model;
  m_positions = 0;
  // Nodes shared by the elements (as most formats but STL store them): each
  // node is welded once, not once per corner that uses it.
  if (int64_t(model.nodeCount) * 2 <= int64_t(model.elementCount) * 3) return WeldNodes(model);
  try {
    // Every corner's hash, on every core.
    m_cornerPosition.resize(size_t(model.elementCount) * 4);
    constexpr int32_t kRanges = 16;
    RunParallel(kRanges, [&](size_t range) {
      const int64_t n = model.elementCount;
      const int32_t from = int32_t(n * int64_t(range) / kRanges), to = int32_t(n * int64_t(range + 1) / kRanges);
      for (int32_t e = from; e < to; ++e) {
        FetchCorners(model, e + kFetchAhead);
        const MeshElement& element = model.elements[e];
        uint32_t* entries = &m_cornerPosition[SideOf(e, 0)];
        entries[3] = kSettled;
        for (int32_t k = 0; k < element.cornerCount; ++k) {
          const MeshNode& node = model.nodes[element.indices[k]];
          // A coordinate that is not a number equals nothing, not even itself.
          const bool number = !std::isnan(node.x) && !std::isnan(node.y) && !std::isnan(node.z);
          entries[k] = number ? Hash31(node) : SideOf(e, k) | kSettled;
        }
      }
    });
    // Then welded in parts cut by hash, one per core, each in a table of its
    // own. The tables start at the size a mesh stored as separate facets
    // needs (about six corners at each position) and grow when more come.
    const size_t corners = size_t(model.elementCount) * 3;
    const uint32_t parts = corners < 100000 ? 1 : std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, 8);
    RunParallel(parts, [&](size_t part) {
      WeldPart(model, m_cornerPosition, uint32_t(part), parts, corners / (6 * parts) + 64,
               [&](uint32_t corner) { return uint32_t(model.elements[corner >> 2].indices[corner & 3]); });
    });
    // Positions numbered in corner order: a representative comes before the
    // corners it stands for, so theirs is numbered already. A triangle's
    // fourth entry repeats its first corner's position.
    for (int32_t e = 0; e < model.elementCount; ++e) {
      uint32_t* position = &m_cornerPosition[SideOf(e, 0)];
      const int32_t count = model.elements[e].cornerCount;
      for (int32_t k = 0; k < count; ++k) {
        const uint32_t representative = position[k] & ~kSettled;
        position[k] = representative == SideOf(e, k) ? m_positions++ : m_cornerPosition[representative];
      }
      if (count == 3) position[3] = position[0];
    }
  } catch (const std::bad_alloc&) {
    m_cornerPosition = {};
    return false;
  }
  return true;
}

bool MeshTopology::WeldNodes(const MeshModel& model) {
  try {
    // Every node's hash, then its representative (the first node at equal
    // coordinates), as the corners are welded below.
    constexpr uint32_t kNotANumber = ~uint32_t(0);
    std::vector<uint32_t> representative(size_t(std::max(model.nodeCount, 0)));
    constexpr int32_t kRanges = 16;
    RunParallel(kRanges, [&](size_t range) {
      const int64_t n = model.nodeCount;
      const int32_t from = int32_t(n * int64_t(range) / kRanges), to = int32_t(n * int64_t(range + 1) / kRanges);
      for (int32_t i = from; i < to; ++i) {
        const MeshNode& node = model.nodes[i];
        const bool number = !std::isnan(node.x) && !std::isnan(node.y) && !std::isnan(node.z);
        representative[size_t(i)] = number ? Hash31(node) : kNotANumber;
      }
    });
    const uint32_t parts =
        model.nodeCount < 100000 ? 1 : std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, 8);
    RunParallel(parts, [&](size_t part) {
      WeldPart(model, representative, uint32_t(part), parts, size_t(model.nodeCount) / parts + 64,
               [](uint32_t node) { return node; });
    });
    // Positions numbered in corner order, as for separate corners; a corner
    // at a coordinate that is not a number is a position of its own. A
    // representative's own entry takes its position's number once it has
    // one (the settled mark then gone): no array of numbers beside it.
    m_cornerPosition.resize(size_t(model.elementCount) * 4);
    for (int32_t e = 0; e < model.elementCount; ++e) {
      const MeshElement& element = model.elements[e];
      uint32_t* position = &m_cornerPosition[SideOf(e, 0)];
      for (int32_t k = 0; k < element.cornerCount; ++k) {
        const uint32_t entry = representative[size_t(element.indices[k])];
        if (entry == kNotANumber) {
          position[k] = m_positions++;
        } else if (!(entry & kSettled)) {
          position[k] = entry;  // the corner's node is a numbered representative
        } else {
          uint32_t& first = representative[entry & ~kSettled];
          if (first & kSettled) first = m_positions++;
          position[k] = first;
        }
      }
      if (element.cornerCount == 3) position[3] = position[0];
    }
  } catch (const std::bad_alloc&) {
    m_cornerPosition = {};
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
    for (size_t p = 0; p + 1 < m_firstSide.size(); ++p) {
      if (m_firstSide[p + 1] - m_firstSide[p] <= uint32_t(kSortedFrom)) continue;
      std::sort(m_sides.begin() + m_firstSide[p], m_sides.begin() + m_firstSide[p + 1], [&](Side a, Side b) {
        return To(a) != To(b) ? To(a) < To(b) : Rank(a) < Rank(b);
      });
    }
  } catch (const std::bad_alloc&) {
    m_firstSide = {};
    m_sides = {};
    return false;
  }
  return true;
}

const MeshTopology::Side* MeshTopology::SortedRunStart(const Side* begin, const Side* end, uint32_t to) const {
  return std::partition_point(begin, end, [&](Side side) { return To(side) < to; });
}

MeshTopology::EdgeSides MeshTopology::EdgeOf(Side side) const {
  EdgeSides edge;
  const uint32_t from = From(side), to = To(side);
  if (from == to) return edge;
  edge.first = side;
  uint64_t firstRank = Rank(side);
  auto take = [&](Side other) {
    if (Rank(other) < firstRank) {
      edge.first = other;
      firstRank = Rank(other);
    }
  };
  // The sides one way; a sorted run holds the first of them in front.
  auto count = [&](uint32_t a, uint32_t b) {
    const Side* begin = m_sides.data() + m_firstSide[a];
    const Side* end = m_sides.data() + m_firstSide[a + 1];
    uint32_t found = 0;
    if (end - begin <= kSortedFrom) {
      for (; begin != end; ++begin) {
        if (To(*begin) == b) {
          ++found;
          take(*begin);
        }
      }
      return found;
    }
    begin = SortedRunStart(begin, end, b);
    const Side* runEnd = std::partition_point(begin, end, [&](Side s) { return To(s) <= b; });
    if (begin != runEnd) take(*begin);
    return uint32_t(runEnd - begin);
  };
  edge.along = count(from, to);
  edge.against = count(to, from);
  return edge;
}

}  // namespace ketmo
