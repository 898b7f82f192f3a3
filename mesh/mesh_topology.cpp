#include "mesh/mesh_topology.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "mesh/parallel_chunks.h"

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

namespace {

// Finds each node's first node with equal coordinates (its representative),
// for the nodes whose hash falls into one part, in a table of that part's
// own that grows as it fills. The parts run at once on one array, each
// writing its own nodes' entries only, and every access is atomic so that
// reading another part's entry is no race.
void WeldPart(const MeshModel& model, std::vector<uint32_t>& representative, uint64_t part, uint64_t parts,
              size_t expected) {
  auto entry = [&](size_t node) { return std::atomic_ref<uint32_t>(representative[node]); };
  std::vector<uint32_t> table(TableSize(expected), kEmpty);
  size_t mask = table.size() - 1;
  size_t filled = 0;
  auto grow = [&] {
    std::vector<uint32_t> larger(table.size() * 2, kEmpty);
    const size_t largerMask = larger.size() - 1;
    for (const uint32_t node : table) {
      if (node == kEmpty) continue;
      size_t slot = HashOf(model.nodes[node]) & largerMask;
      while (larger[slot] != kEmpty) slot = (slot + 1) & largerMask;
      larger[slot] = node;
    }
    table.swap(larger);
    mask = largerMask;
  };
  struct Pending {
    uint32_t node;
    uint64_t hash;
  };
  // In node order, each settled once its table slot, fetched a few nodes
  // ahead, has arrived: so the first of equal nodes is the one in the table.
  auto settle = [&](const Pending& pending) {
    const MeshNode& node = model.nodes[pending.node];
    for (size_t slot = pending.hash & mask;; slot = (slot + 1) & mask) {
      const uint32_t other = table[slot];
      if (other == kEmpty) {
        table[slot] = pending.node;
        entry(pending.node).store(pending.node, std::memory_order_relaxed);
        if (++filled * 4 > table.size() * 3) grow();
        return;
      }
      if (SameCoordinates(model.nodes[other], node)) {
        entry(pending.node).store(other, std::memory_order_relaxed);
        return;
      }
    }
  };
  constexpr size_t kAhead = 8;
  Pending ring[kAhead];
  size_t oldest = 0, waiting = 0;
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    if (entry(size_t(i)).load(std::memory_order_relaxed) != kNeeded) continue;
    const MeshNode& node = model.nodes[i];
    // A coordinate that is not a number equals nothing, not even itself.
    if (std::isnan(node.x) || std::isnan(node.y) || std::isnan(node.z)) {
      if (part == 0) entry(size_t(i)).store(uint32_t(i), std::memory_order_relaxed);
      continue;
    }
    const uint64_t hash = HashOf(node);
    // The part from the high bits, the slot from the low ones.
    if (((hash >> 32) * parts) >> 32 != part) continue;
    __builtin_prefetch(&table[hash & mask]);
    if (waiting == kAhead) {
      settle(ring[oldest]);
      oldest = (oldest + 1) % kAhead;
      --waiting;
    }
    ring[(oldest + waiting) % kAhead] = {uint32_t(i), hash};
    ++waiting;
  }
  for (; waiting > 0; --waiting, oldest = (oldest + 1) % kAhead) settle(ring[oldest]);
}

}  // namespace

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
    // The nodes are cut by hash into parts, one per core, each welded in a
    // table of its own; every node first gets its representative. The tables
    // start at the size a mesh stored as separate facets needs (about six
    // nodes at each position) and grow when more positions come.
    const uint64_t parts = used < 100000 ? 1 : std::clamp<uint64_t>(std::thread::hardware_concurrency(), 1, 8);
    RunParallel(parts, [&](size_t part) { WeldPart(model, m_positionOf, part, parts, used / (6 * parts) + 64); });
    // Positions numbered in node order: a representative comes before the
    // nodes it stands for, so theirs is numbered already.
    for (size_t i = 0; i < m_positionOf.size(); ++i) {
      const uint32_t representative = m_positionOf[i];
      if (representative == kEmpty) {
        m_positionOf[i] = kNoPosition;
      } else if (representative == i) {
        m_positionOf[i] = m_positions++;
      } else {
        m_positionOf[i] = m_positionOf[representative];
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

}  // namespace ketmo
