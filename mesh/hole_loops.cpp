#include "mesh/hole_loops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh/element_normal.h"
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

// The open sides by the position they start at and by the one they end at,
// with what the walk keeps per side (used or not) and per position (where it
// stands on the current trail). The positions the sides touch are numbered
// anew from 0 ("spots"), so that the index takes memory for the open sides
// only, however large the mesh around them.
class OpenSideIndex {
 public:
  OpenSideIndex(const MeshTopology& topology, const std::vector<Side>& sides) {
    std::vector<uint32_t> from(sides.size()), to(sides.size());
    NumberSpots(topology, sides, from, to);
    const size_t spots = m_position.size();
    // Each side's slot: its sides by start spot, in the order given (the elements').
    m_fromFirst.assign(spots + 1, 0);
    m_intoFirst.assign(spots + 1, 0);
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

  size_t Count() const { return m_sides.size(); }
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
  // Spots numbered in the order the sides first touch them, through a table
  // of the positions at most half full.
  void NumberSpots(const MeshTopology& topology, const std::vector<Side>& sides, std::vector<uint32_t>& from,
                   std::vector<uint32_t>& to) {
    constexpr uint32_t kFree = ~uint32_t(0);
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

  std::vector<Side> m_sides;       // per slot, by start spot
  std::vector<uint32_t> m_start;   // per slot: its side's start spot
  std::vector<uint32_t> m_end;     // per slot: its side's end spot
  std::vector<uint32_t> m_fromFirst, m_intoFirst;  // per spot + 1: where its slots start in m_sides, in m_into
  std::vector<uint32_t> m_into;    // the slots by end spot
  std::vector<uint32_t> m_position;  // per spot: the topology's position
  std::vector<bool> m_used;
  std::vector<int64_t> m_trailIndex;
};

const MeshNode& Place(const MeshModel& model, Side side, bool end) {
  const MeshElement& element = model.elements[MeshTopology::ElementOf(side)];
  const int32_t corner = MeshTopology::CornerOf(side);
  return model.nodes[element.indices[end ? (corner + 1) % element.cornerCount : corner]];
}

Vector3 Minus(const MeshNode& a, const MeshNode& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// One open side as the walk takes it: from its start to its end, or against it.
struct Step {
  size_t slot;
  bool against;
};

// Walks open sides from position to position, cutting off a loop whenever
// the trail comes back to a position on it; what remains when no unused side
// goes on is a run that closes no loop.
class LoopWalker {
 public:
  LoopWalker(const MeshModel& model, const MeshTopology& topology, OpenSideIndex& index, HoleLoops& loops)
      : m_model(model), m_topology(topology), m_index(index), m_loops(loops) {}

  void WalkFrom(size_t slot) {
    m_trail.clear();
    Step step{slot, false};
    for (;;) {
      m_index.Use(step.slot);
      int64_t& at = m_index.TrailIndex(Begin(step));
      if (at >= 0) CloseLoopAt(at);
      at = int64_t(m_trail.size());
      m_trail.push_back(step);
      Step next{};
      if (!Next(step, next)) break;
      step = next;
    }
    const int64_t end = m_index.TrailIndex(End(m_trail.back()));
    if (end >= 0) CloseLoopAt(end);
    if (!m_trail.empty()) {
      ++m_loops.brokenChains;
      for (const Step& s : m_trail) m_index.TrailIndex(Begin(s)) = -1;
    }
  }

 private:
  Side SideOf(const Step& step) const { return m_index.At(step.slot); }
  // The spots the step goes from and to.
  uint32_t Begin(const Step& step) const {
    return step.against ? m_index.EndOf(step.slot) : m_index.StartOf(step.slot);
  }
  uint32_t End(const Step& step) const {
    return step.against ? m_index.StartOf(step.slot) : m_index.EndOf(step.slot);
  }
  const MeshNode& BeginPlace(const Step& step) const { return Place(m_model, SideOf(step), step.against); }
  const MeshNode& EndPlace(const Step& step) const { return Place(m_model, SideOf(step), !step.against); }
  // The normal of the step's element, turned where the step runs against its side.
  Vector3 Facing(const Step& step) const {
    const Vector3 normal = ElementNormal(m_model, MeshTopology::ElementOf(SideOf(step)));
    return step.against ? Scaled(normal, -1) : normal;
  }

  // The way on from where `step` ends. Along a single fan the rim goes on
  // the way it runs, and ends where a side meets it head to head (a band
  // with a half twist). Where several fans meet, see WayOn.
  bool Next(const Step& step, Step& next) {
    const uint32_t at = End(step);
    m_ways.clear();
    const auto [first, last] = m_index.From(at);
    for (size_t slot = first; slot < last; ++slot) {
      if (!m_index.Used(slot)) m_ways.push_back({slot, false});
    }
    m_index.VisitInto(at, [&](size_t slot) {
      if (!m_index.Used(slot)) m_ways.push_back({slot, true});
    });
    if (m_index.SidesAt(at) <= 2) {
      for (const Step& way : m_ways) {
        if (way.against == step.against) {
          next = way;
          return true;
        }
      }
      return false;
    }
    return WayOn(step, next);
  }

  // Where holes touch at a position, the fans of elements around it and the
  // holes between them alternate. A hole's rim comes in along the last side
  // of one fan and goes on along the first side of the next fan round, across
  // the hole: never along the same fan's other open side, which borders the
  // next hole. A fan facing as the one the rim comes from is entered along
  // its side that leaves the position; one facing the other way (an element
  // turned over) along its side that arrives, against it. Of several such
  // fans, which comes next round is a matter of shape: the way on is the one
  // that turns least from the way back, about the facing of the element the
  // rim comes from, counter-clockwise (the side the element's corners go
  // round).
  bool WayOn(const Step& step, Step& next) {
    const Side same = SameFanOther(step);
    const Vector3 facing = Facing(step);
    m_choice.clear();
    for (const Step& way : m_ways) {
      if (SideOf(way) != same && Dot(Facing(way), facing) >= 0) m_choice.push_back(way);
    }
    // Failing those, today's rule: on along the sides that run the same way.
    for (int pass = 0; pass < 2 && m_choice.empty(); ++pass) {
      for (const Step& way : m_ways) {
        if (way.against == step.against && (pass == 1 || SideOf(way) != same)) m_choice.push_back(way);
      }
    }
    if (m_choice.empty()) return false;
    next = m_choice.front();
    if (m_choice.size() == 1) return true;
    const MeshNode& at = EndPlace(step);
    const Vector3 back = Minus(BeginPlace(step), at);
    double least = INFINITY;
    for (const Step& way : m_choice) {
      const Vector3 ahead = Minus(EndPlace(way), at);
      double turn = std::atan2(Dot(facing, Cross(back, ahead)), Dot(back, ahead));
      if (turn <= 0) turn += 2 * M_PI;
      if (turn < least) {  // a shape without a number keeps the first
        least = turn;
        next = way;
      }
    }
    return true;
  }

  // The other open side of the fan the step's element belongs to round the
  // position where the step ends: turning about the position from its element
  // across edges of two consistently oriented sides to the first open side.
  // ~0 when the fan is broken (a non-manifold or inconsistent edge).
  Side SameFanOther(const Step& step) const {
    auto turnFrom = [&](Side s) {
      const int32_t e = MeshTopology::ElementOf(s), corners = m_model.elements[e].cornerCount;
      const int32_t corner = MeshTopology::CornerOf(s);
      return MeshTopology::SideOf(e, (corner + (step.against ? corners - 1 : 1)) % corners);
    };
    // Each turn enters another element with a side at the position.
    size_t limit = 1;
    m_topology.VisitSidesFrom(m_index.PositionOf(End(step)), [&](Side) { ++limit; });
    Side turn = turnFrom(SideOf(step));
    for (size_t k = 0; k <= limit; ++k) {
      const MeshTopology::EdgeSides edge = m_topology.VisitEdge(turn, [](Side) {});
      if (edge.along + edge.against == 1) return turn;
      if (edge.along != 1 || edge.against != 1) return ~Side(0);
      turn = turnFrom(edge.other);
    }
    return ~Side(0);
  }

  // Moves the trail from `at` on to the loops, running the way most of its sides run.
  void CloseLoopAt(int64_t at) {
    const size_t first = m_loops.sides.size();
    size_t against = 0;
    for (size_t i = size_t(at); i < m_trail.size(); ++i) {
      m_loops.sides.push_back(SideOf(m_trail[i]));
      m_loops.against.push_back(m_trail[i].against);
      against += m_trail[i].against ? 1 : 0;
      m_index.TrailIndex(Begin(m_trail[i])) = -1;
    }
    if (2 * against > m_loops.sides.size() - first) {
      std::reverse(m_loops.sides.begin() + std::ptrdiff_t(first), m_loops.sides.end());
      std::reverse(m_loops.against.begin() + std::ptrdiff_t(first), m_loops.against.end());
      for (size_t i = first; i < m_loops.against.size(); ++i) m_loops.against[i] ^= 1;
    }
    m_loops.starts.push_back(m_loops.sides.size());
    m_trail.resize(size_t(at));
  }

  const MeshModel& m_model;
  const MeshTopology& m_topology;
  OpenSideIndex& m_index;
  HoleLoops& m_loops;
  std::vector<Step> m_trail, m_ways, m_choice;
};

}  // namespace

void FindHoleLoops(const MeshModel& model, const MeshTopology& topology, HoleLoops& loops) {
  loops = HoleLoops{};
  OpenSideIndex index(topology, OpenSides(model, topology));
  // Where the walk has a choice (where fans meet, where runs that close no
  // loop begin) the same holes must give the same loops whatever the file's
  // order: walks through such spots begin in an order of the shape's own.
  // Elsewhere a loop is the same from wherever it is walked.
  std::vector<size_t> chosen;
  for (size_t slot = 0; slot < index.Count(); ++slot) {
    const uint32_t start = index.StartOf(slot), end = index.EndOf(slot);
    if (index.SidesAt(start) > 2 || index.SidesAt(end) > 2 || index.Source(start)) chosen.push_back(slot);
  }
  std::sort(chosen.begin(), chosen.end(), [&](size_t a, size_t b) {
    const Side p = index.At(a), q = index.At(b);
    if (LessPlace(Place(model, p, false), Place(model, q, false))) return true;
    if (LessPlace(Place(model, q, false), Place(model, p, false))) return false;
    if (LessPlace(Place(model, p, true), Place(model, q, true))) return true;
    if (LessPlace(Place(model, q, true), Place(model, p, true))) return false;
    return a < b;  // places that are no numbers
  });
  LoopWalker walker(model, topology, index, loops);
  // Runs that close no loop are walked from where they begin, so each is
  // found whole; then everything else.
  for (const size_t slot : chosen) {
    if (!index.Used(slot) && index.Source(index.StartOf(slot))) walker.WalkFrom(slot);
  }
  for (const size_t slot : chosen) {
    if (!index.Used(slot)) walker.WalkFrom(slot);
  }
  for (size_t slot = 0; slot < index.Count(); ++slot) {
    if (!index.Used(slot)) walker.WalkFrom(slot);
  }
}

}  // namespace ketmo
