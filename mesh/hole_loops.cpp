#include "mesh/hole_loops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh/parallel_chunks.h"
#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

using Side = MeshTopology::Side;

// Every side that is alone on its edge, in element order.
std::vector<Side> OpenSides(const MeshModel& model, const MeshTopology& topology) {
  constexpr int32_t kRanges = 16;
  std::vector<std::vector<Side>> found(kRanges);
  RunParallel(kRanges, [&](size_t range) {
    const int64_t n = model.elementCount;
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

// The open sides by the position they start at, with what the walk keeps per
// side (used or not) and per position (where it stands on the current trail).
class OpenSideIndex {
 public:
  OpenSideIndex(const MeshTopology& topology, const std::vector<Side>& sides) {
    m_byStart.reserve(sides.size());
    for (const Side side : sides) m_byStart.push_back({topology.From(side), side});
    std::sort(m_byStart.begin(), m_byStart.end());
    m_used.assign(m_byStart.size(), false);
    m_trailIndex.assign(m_byStart.size(), -1);
    std::vector<uint32_t> ends;
    ends.reserve(sides.size());
    for (const Side side : sides) ends.push_back(topology.To(side));
    std::sort(ends.begin(), ends.end());
    m_ends = std::move(ends);
  }

  size_t Count() const { return m_byStart.size(); }
  Side At(size_t slot) const { return m_byStart[slot].second; }
  bool Used(size_t slot) const { return m_used[slot]; }
  void Use(size_t slot) { m_used[slot] = true; }

  // The slots of the sides that start at `position`.
  std::pair<size_t, size_t> From(uint32_t position) const {
    const auto first = std::lower_bound(m_byStart.begin(), m_byStart.end(), std::pair<uint32_t, Side>{position, 0});
    auto last = first;
    while (last != m_byStart.end() && last->first == position) ++last;
    return {size_t(first - m_byStart.begin()), size_t(last - m_byStart.begin())};
  }
  // More open sides leave the position than arrive: a run that closes no loop starts there.
  bool Source(uint32_t position) const {
    const auto [first, last] = From(position);
    const auto ends = std::equal_range(m_ends.begin(), m_ends.end(), position);
    return last - first > size_t(ends.second - ends.first);
  }
  // Where on the trail the side leaving the position stands (-1: not on it),
  // kept at the position's first slot.
  int64_t& TrailIndex(uint32_t position) { return m_trailIndex[From(position).first]; }
  // The same for any position: -1 also where no open side leaves it.
  int64_t TrailIndexOf(uint32_t position) const {
    const auto [first, last] = From(position);
    return first == last ? -1 : m_trailIndex[first];
  }

 private:
  std::vector<std::pair<uint32_t, Side>> m_byStart;
  std::vector<bool> m_used;
  std::vector<int64_t> m_trailIndex;
  std::vector<uint32_t> m_ends;
};

// The open side that leaves the position where `side` ends in the same fan
// of elements: turning about the position from its element across edges of
// two consistently oriented sides to the first open side. ~0 when the fan is
// broken (a non-manifold or inconsistent edge, a collapsed side).
Side SameFanContinuation(const MeshModel& model, const MeshTopology& topology, Side side, size_t limit) {
  auto nextInElement = [&](Side s) {
    const int32_t e = MeshTopology::ElementOf(s);
    return MeshTopology::SideOf(e, (MeshTopology::CornerOf(s) + 1) % model.elements[e].cornerCount);
  };
  Side turn = nextInElement(side);
  for (size_t step = 0; step <= limit; ++step) {
    const MeshTopology::EdgeSides edge = topology.VisitEdge(turn, [](Side) {});
    if (edge.along + edge.against == 1) return turn;
    if (edge.along != 1 || edge.against != 1) return ~Side(0);
    turn = nextInElement(edge.other);
  }
  return ~Side(0);
}

Vector3 Place(const MeshModel& model, int32_t element, int32_t corner) {
  const MeshNode& node = model.nodes[model.elements[element].indices[corner]];
  return {node.x, node.y, node.z};
}

// Where holes touch at a position, the fans of elements around it and the
// holes between them alternate. A hole's rim comes in along the last side
// of one fan and goes on along the first side of the next fan round, across
// the hole: never along the same fan's other open side, which borders the
// next hole. So with two fans the other fan's side is the way on. With more,
// which fan comes next round is a matter of shape: the way on is the open
// side that turns least from the way back, about the incoming element's
// normal, counter-clockwise (the side the element's corners go round).
size_t WayOn(const MeshModel& model, const MeshTopology& topology, const OpenSideIndex& index, Side side,
             const std::vector<size_t>& ways) {
  const Side same = SameFanContinuation(model, topology, side, ways.size() + 8);
  std::vector<size_t> others;
  for (const size_t way : ways) {
    if (index.At(way) != same) others.push_back(way);
  }
  if (others.empty()) return ways.front();
  if (others.size() == 1) return others.front();
  const int32_t element = MeshTopology::ElementOf(side), corner = MeshTopology::CornerOf(side);
  const int32_t corners = model.elements[element].cornerCount;
  const Vector3 at = Place(model, element, (corner + 1) % corners);
  const Vector3 back = Minus(Place(model, element, corner), at);
  const Vector3 normal = Cross(Minus(Place(model, element, 1), Place(model, element, 0)),
                               Minus(Place(model, element, 2), Place(model, element, 0)));
  size_t best = others.front();
  double least = INFINITY;
  for (const size_t way : others) {
    const Side out = index.At(way);
    const Vector3 ahead =
        Minus(Place(model, MeshTopology::ElementOf(out),
                    (MeshTopology::CornerOf(out) + 1) % model.elements[MeshTopology::ElementOf(out)].cornerCount),
              at);
    double turn = std::atan2(Dot(normal, Cross(back, ahead)), Dot(back, ahead));
    if (turn <= 0) turn += 2 * M_PI;
    if (turn < least) {  // a shape without a number keeps the first
      least = turn;
      best = way;
    }
  }
  return best;
}

// Walks open sides head to tail from `start`, cutting off a loop whenever the
// trail comes back to a position on it; what remains when no unused side goes
// on is a run that closes no loop.
void WalkFrom(const MeshModel& model, const MeshTopology& topology, OpenSideIndex& index, size_t start,
              std::vector<Side>& trail, HoleLoops& loops) {
  trail.clear();
  std::vector<size_t> ways;
  auto closeLoopAt = [&](int64_t at) {
    for (size_t i = size_t(at); i < trail.size(); ++i) {
      loops.sides.push_back(trail[i]);
      index.TrailIndex(topology.From(trail[i])) = -1;
    }
    loops.starts.push_back(loops.sides.size());
    trail.resize(size_t(at));
  };
  size_t slot = start;
  for (;;) {
    index.Use(slot);
    const Side side = index.At(slot);
    int64_t& at = index.TrailIndex(topology.From(side));
    if (at >= 0) closeLoopAt(at);
    at = int64_t(trail.size());
    trail.push_back(side);

    const auto [first, last] = index.From(topology.To(side));
    ways.clear();
    for (size_t s = first; s < last; ++s) {
      if (!index.Used(s)) ways.push_back(s);
    }
    if (ways.empty()) break;
    slot = ways.size() == 1 ? ways.front() : WayOn(model, topology, index, side, ways);
  }
  const int64_t end = index.TrailIndexOf(topology.To(trail.back()));
  if (end >= 0) closeLoopAt(end);
  if (!trail.empty()) {
    ++loops.brokenChains;
    for (const Side side : trail) index.TrailIndex(topology.From(side)) = -1;
  }
}

}  // namespace

void FindHoleLoops(const MeshModel& model, const MeshTopology& topology, HoleLoops& loops) {
  loops = HoleLoops{};
  OpenSideIndex index(topology, OpenSides(model, topology));
  std::vector<Side> trail;
  // Runs that close no loop are walked from where they begin, so each is
  // found whole; then everything else.
  for (size_t slot = 0; slot < index.Count(); ++slot) {
    if (!index.Used(slot) && index.Source(topology.From(index.At(slot)))) {
      WalkFrom(model, topology, index, slot, trail, loops);
    }
  }
  for (size_t slot = 0; slot < index.Count(); ++slot) {
    if (!index.Used(slot)) WalkFrom(model, topology, index, slot, trail, loops);
  }
}

}  // namespace ketmo
