#include "mesh/hole_loops.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh/element_normal.h"
#include "mesh/open_sides.h"
#include "mesh/rim_facings.h"
#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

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
      : m_model(model),
        m_topology(topology),
        m_index(index),
        m_loops(loops),
        m_turned(RimFacings(model, topology, index)) {}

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
  uint32_t End(const Step& step) const { return step.against ? m_index.StartOf(step.slot) : m_index.EndOf(step.slot); }
  const MeshNode& BeginPlace(const Step& step) const { return SidePlace(m_model, SideOf(step), step.against); }
  const MeshNode& EndPlace(const Step& step) const { return SidePlace(m_model, SideOf(step), !step.against); }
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
    const Side same = SameFanOther(m_model, m_topology, SideOf(step), step.against, m_index.PositionOf(End(step)));
    auto turned = [&](const Step& s) { return m_turned[s.slot] != s.against; };
    m_choice.clear();
    for (const Step& way : m_ways) {
      if (SideOf(way) != same && turned(way) == turned(step)) m_choice.push_back(way);
    }
    // Failing those, on along the sides that run the way the rim runs:
    // another fan's first, then the same fan's.
    for (int pass = 0; pass < 2 && m_choice.empty(); ++pass) {
      for (const Step& way : m_ways) {
        if (way.against == step.against && (pass == 1 || SideOf(way) != same)) m_choice.push_back(way);
      }
    }
    if (m_choice.empty()) return false;
    next = m_choice.front();
    if (m_choice.size() == 1) return true;
    const Vector3 facing = Facing(step);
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
  const std::vector<uint8_t> m_turned;  // per slot: its rim is turned over (RimFacings)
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
    if (LessPlace(SidePlace(model, p, false), SidePlace(model, q, false))) return true;
    if (LessPlace(SidePlace(model, q, false), SidePlace(model, p, false))) return false;
    if (LessPlace(SidePlace(model, p, true), SidePlace(model, q, true))) return true;
    if (LessPlace(SidePlace(model, q, true), SidePlace(model, p, true))) return false;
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
