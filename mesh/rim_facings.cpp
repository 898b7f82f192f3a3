#include "mesh/rim_facings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "mesh/corner_fans.h"
#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

Vector3 Minus(const MeshNode& a, const MeshNode& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Joins the open sides into rims, finds where rims meet, and sets them
// against each other by what each meeting shows, the clearest first.
class RimFacer {
 public:
  RimFacer(const MeshModel& model, const MeshTopology& topology, const OpenSideIndex& index)
      : m_model(model), m_topology(topology), m_index(index) {}

  std::vector<uint8_t> Facings() {
    const size_t count = m_index.Count();
    std::vector<uint32_t> rimOf(count), next(count, kNone);
    for (size_t slot = 0; slot < count; ++slot) rimOf[slot] = uint32_t(slot);
    auto root = [&](uint32_t slot) {
      while (rimOf[slot] != slot) slot = rimOf[slot] = rimOf[rimOf[slot]];
      return slot;
    };
    for (size_t slot = 0; slot < count; ++slot) {
      const Side other =
          SameFanOther(m_model, m_topology, m_index.At(slot), false, m_index.PositionOf(m_index.EndOf(slot)));
      const auto [first, last] = m_index.From(m_index.EndOf(slot));
      for (size_t way = first; way < last; ++way) {
        if (m_index.At(way) != other) continue;
        next[slot] = uint32_t(way);
        rimOf[root(uint32_t(way))] = root(uint32_t(slot));
      }
    }
    std::vector<Meeting> meetings = Meetings(root);
    // Where each rim that meets another passes each position, in its order.
    std::map<uint32_t, std::map<uint32_t, int64_t>> passes;
    for (const Meeting& meeting : meetings) passes[meeting.rims.first], passes[meeting.rims.second];
    for (auto& [rim, order] : passes) PassOrder(rim, next, root, order);
    std::vector<std::pair<int, const Meeting*>> settled;  // -1 turned, 1 alike, by the clearest first
    for (const Meeting& meeting : meetings) {
      int alike = SharedOrder(meeting.spots, passes[meeting.rims.first], passes[meeting.rims.second]);
      int weight = 3;
      if (alike == 0 && meeting.plain) alike = meeting.facing, weight = 2;
      // Rims with nothing to tell stay alike, as their sides run, last.
      settled.push_back({alike != 0 ? alike * weight : 1, &meeting});
    }
    std::stable_sort(settled.begin(), settled.end(),
                     [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
    // Rims joined with whether each faces the other way from its group's first.
    std::map<uint32_t, std::pair<uint32_t, uint8_t>> group;  // rim: the rim it was joined to, turned from it
    auto first = [&](uint32_t rim) {
      uint8_t parity = 0;
      for (auto at = group.find(rim); at != group.end(); at = group.find(rim))
        parity ^= at->second.second, rim = at->second.first;
      return std::pair{rim, parity};
    };
    for (const auto& [alike, meeting] : settled) {
      const auto [a, aTurned] = first(meeting->rims.first);
      const auto [b, bTurned] = first(meeting->rims.second);
      if (a != b) group[b] = {a, uint8_t(aTurned ^ bTurned ^ (alike < 0 ? 1 : 0))};
    }
    std::vector<uint8_t> turned(count, 0);
    if (group.empty()) return turned;
    for (size_t slot = 0; slot < count; ++slot) turned[slot] = first(root(uint32_t(slot))).second;
    return turned;
  }

  static constexpr uint32_t kNone = ~uint32_t(0);

  // Two rims that meet at positions where several fans meet (spots): which,
  // and whether their shapes there show them facing alike (1) or not (-1),
  // every spot that shows it at all the same way.
  struct Meeting {
    std::pair<uint32_t, uint32_t> rims;
    std::vector<uint32_t> spots;
    int facing = 0;
    bool plain = true;
  };

  template <typename Root>
  std::vector<Meeting> Meetings(Root& root) const {
    std::map<std::pair<uint32_t, uint32_t>, Meeting> found;
    // Per rim at the spot: its side arriving there and its side leaving.
    struct Ends {
      uint32_t rim;
      size_t into = kNone, from = kNone;
    };
    std::vector<Ends> ends;
    std::vector<CornerFan> fans;
    for (uint32_t spot = 0; spot < m_index.Spots(); ++spot) {
      if (m_index.SidesAt(spot) <= 2) continue;
      ends.clear();
      auto at = [&](size_t slot) -> Ends& {
        const uint32_t rim = root(uint32_t(slot));
        for (Ends& e : ends) {
          if (e.rim == rim) return e;
        }
        return ends.emplace_back(Ends{rim});
      };
      const auto [first, last] = m_index.From(spot);
      for (size_t slot = first; slot < last; ++slot) at(slot).from = slot;
      m_index.VisitInto(spot, [&](size_t slot) { at(slot).into = slot; });
      // Where every rim passes once, their shapes there tell their facings.
      bool once = m_index.SidesAt(spot) == 2 * ends.size();
      fans.clear();
      for (const Ends& e : ends) {
        once = once && e.into != kNone && e.from != kNone;
        if (once) fans.push_back({Direction(e.into, spot), Direction(e.from, spot)});
      }
      const std::vector<int> facings = once ? FanFacings(fans) : std::vector<int>(ends.size() * ends.size(), 0);
      for (size_t i = 0; i < ends.size(); ++i) {
        for (size_t j = i + 1; j < ends.size(); ++j) {
          const auto rims = std::minmax(ends[i].rim, ends[j].rim);
          Meeting& meeting = found[{rims.first, rims.second}];
          meeting.rims = {rims.first, rims.second};
          meeting.spots.push_back(spot);
          const int facing = facings[i * ends.size() + j];
          if (facing == 0) continue;
          if (meeting.facing != 0 && facing != meeting.facing) meeting.plain = false;
          meeting.facing = facing;
        }
      }
    }
    std::vector<Meeting> meetings;
    for (auto& [rims, meeting] : found) {
      if (meeting.facing == 0) meeting.plain = false;
      meetings.push_back(std::move(meeting));
    }
    return meetings;
  }

  // The direction from the spot along an open side that starts or ends there to its other end.
  Vector3 Direction(size_t slot, uint32_t spot) const {
    const bool into = m_index.EndOf(slot) == spot;
    return Minus(SidePlace(m_model, m_index.At(slot), !into), SidePlace(m_model, m_index.At(slot), into));
  }

  // Where the rim of `start` passes each spot, counted along its sides from
  // there; a spot passed twice, or a rim that does not close, has none.
  template <typename Root>
  void PassOrder(uint32_t start, const std::vector<uint32_t>& next, Root& root,
                 std::map<uint32_t, int64_t>& order) const {
    int64_t step = 0;
    uint32_t slot = start;
    do {
      const auto [at, fresh] = order.insert({m_index.StartOf(slot), step++});
      if (!fresh) at->second = -1;
      slot = next[slot];
    } while (slot != kNone && slot != start && root(slot) == root(start) && step <= int64_t(m_index.Count()));
    if (slot != start) order.clear();
  }

  // 1 when the rims pass the spots they share in opposite orders, -1 in the
  // same order, 0 when fewer than three tell.
  static int SharedOrder(const std::vector<uint32_t>& spots, const std::map<uint32_t, int64_t>& first,
                         const std::map<uint32_t, int64_t>& second) {
    std::vector<std::pair<int64_t, int64_t>> both;
    for (const uint32_t spot : spots) {
      const auto a = first.find(spot), b = second.find(spot);
      if (a != first.end() && b != second.end() && a->second >= 0 && b->second >= 0)
        both.push_back({a->second, b->second});
    }
    if (both.size() < 3) return 0;
    std::sort(both.begin(), both.end());
    // Round the first rim's order, the second's rises once (the same order)
    // or falls once (the opposite).
    size_t falls = 0;
    for (size_t i = 0; i < both.size(); ++i) falls += both[(i + 1) % both.size()].second < both[i].second ? 1 : 0;
    return falls == 1 ? -1 : falls == both.size() - 1 ? 1 : 0;
  }

  const MeshModel& m_model;
  const MeshTopology& m_topology;
  const OpenSideIndex& m_index;
};

}  // namespace

std::vector<uint8_t> RimFacings(const MeshModel& model, const MeshTopology& topology, const OpenSideIndex& index) {
  return RimFacer(model, topology, index).Facings();
}

}  // namespace ketmo
