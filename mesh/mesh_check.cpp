#include "mesh/mesh_check.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "mesh/crossing_elements.h"
#include "mesh/exact_predicates.h"
#include "mesh/fetch_ahead.h"
#include "mesh/mesh_topology.h"
#include "mesh/ordered_mesh.h"
#include "mesh/parallel_chunks.h"

namespace {

using ketmo::MeshTopology;
using ketmo::OrderedMesh;

// Points and directions are the model's vectors.
using Point = Vector3;

Point Relative(const MeshNode& node, const Point& origin) {
  return {node.x - origin.x, node.y - origin.y, node.z - origin.z};
}

Point Cross(const Point& a, const Point& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The area and the signed volume (against `origin`) of an element's triangles
// as they are drawn: c0 c1 c2, and c0 c2 c3 for a quadrilateral.
struct Measure {
  double area = 0;
  double volume = 0;
};

Measure MeasureOf(const MeshModel& model, const MeshElement& element, const Point& origin) {
  Measure measure;
  auto add = [&](int32_t i, int32_t j, int32_t k) {
    const Point a = Relative(model.nodes[element.indices[i]], origin);
    const Point b = Relative(model.nodes[element.indices[j]], origin);
    const Point c = Relative(model.nodes[element.indices[k]], origin);
    const Point normal = Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
    measure.area += 0.5 * std::sqrt(Dot(normal, normal));
    measure.volume += Dot(a, Cross(b, c)) / 6.0;
  };
  add(0, 1, 2);
  if (element.cornerCount != 3) add(0, 2, 3);
  return measure;
}

// A shell's volume is summed about a corner of its own, not the coordinate
// origin nor a point of another shell, which may lie far away (survey
// coordinates, parts placed apart): the large volumes about a far point cancel
// only to within their rounding.
Point OriginOf(const MeshModel& model, int32_t element) {
  const MeshNode& node = model.nodes[model.elements[element].indices[0]];
  return {node.x, node.y, node.z};
}

// An element's positions in ascending order, with their number: what makes
// two elements duplicates.
struct PositionSet {
  uint32_t positions[4] = {0, 0, 0, 0};
  int32_t count = 0;
  bool operator==(const PositionSet& other) const {
    if (count != other.count) return false;
    // A loop, not std::equal: that calls memcmp, slow for four numbers.
    for (int32_t k = 0; k < count; ++k) {
      if (positions[k] != other.positions[k]) return false;
    }
    return true;
  }
};

PositionSet PositionSetOf(const MeshTopology& topology, const MeshModel& model, int32_t e) {
  PositionSet set;
  set.count = model.elements[e].cornerCount;
  for (int32_t k = 0; k < set.count; ++k) {
    // Insertion into the sorted front: at most four.
    const uint32_t position = topology.PositionOf(e, k);
    int32_t at = k;
    for (; at > 0 && set.positions[at - 1] > position; --at) set.positions[at] = set.positions[at - 1];
    set.positions[at] = position;
  }
  return set;
}

bool HasRepeatedPosition(const PositionSet& set) {
  for (int32_t k = 1; k < set.count; ++k) {
    if (set.positions[k] == set.positions[k - 1]) return true;
  }
  return false;
}

// Whether three corners lie exactly on one line (or at one place): the
// triangle's shadows on the three coordinate planes all have no area. Decided
// exactly from the corners' own coordinates, never from rounded differences,
// so that neither rounding nor the element's place in the file changes it.
bool Collinear(const MeshNode& a, const MeshNode& b, const MeshNode& c) {
  const double xy[3][2] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
  const double yz[3][2] = {{a.y, a.z}, {b.y, b.z}, {c.y, c.z}};
  const double zx[3][2] = {{a.z, a.x}, {b.z, b.x}, {c.z, c.x}};
  return ketmo::Orient2d(xy[0], xy[1], xy[2]) == 0 && ketmo::Orient2d(yz[0], yz[1], yz[2]) == 0 &&
         ketmo::Orient2d(zx[0], zx[1], zx[2]) == 0;
}

// No area: the drawn triangle, or both drawn triangles of a quadrilateral,
// have their corners on one line.
bool HasNoArea(const MeshModel& model, const MeshElement& element) {
  const MeshNode* n = model.nodes;
  const int32_t* c = element.indices;
  return Collinear(n[c[0]], n[c[1]], n[c[2]]) && (element.cornerCount == 3 || Collinear(n[c[0]], n[c[2]], n[c[3]]));
}

// One test for the check and the orientation, so that the orientation leaves
// out exactly what the clean-up removes.
bool IsDegenerate(const PositionSet& set, const MeshModel& model, const MeshElement& element) {
  return HasRepeatedPosition(set) || HasNoArea(model, element);
}

// Joins elements into shells; Join may run on several threads at once (a
// root is always linked under the root that comes first in the caller's
// order, by compare and swap: a shell's root is its first element).
class Shells {
 public:
  explicit Shells(const OrderedMesh& ordered)
      : m_ordered(ordered),
        m_parent(new std::atomic<int32_t>[size_t(ordered.Model().elementCount)]),
        m_count(ordered.Model().elementCount) {
    const int32_t elements = m_count;
    for (int32_t e = 0; e < elements; ++e) m_parent[size_t(e)].store(e, std::memory_order_relaxed);
  }
  int32_t Root(int32_t e) {
    for (;;) {
      int32_t parent = m_parent[size_t(e)].load(std::memory_order_relaxed);
      if (parent == e) return e;
      const int32_t grandparent = m_parent[size_t(parent)].load(std::memory_order_relaxed);
      // Halving the path on the way; losing this race to another thread is harmless.
      if (grandparent != parent) {
        m_parent[size_t(e)].compare_exchange_weak(parent, grandparent, std::memory_order_relaxed);
      }
      e = grandparent;
    }
  }
  void Join(int32_t a, int32_t b) {
    for (;;) {
      a = Root(a);
      b = Root(b);
      if (a == b) return;
      if (m_ordered.Original(a) < m_ordered.Original(b)) std::swap(a, b);
      int32_t expected = a;
      if (m_parent[size_t(a)].compare_exchange_strong(expected, b, std::memory_order_relaxed)) return;
    }
  }
  int64_t Count() const {
    int64_t count = 0;
    for (int32_t e = 0; e < m_count; ++e) count += m_parent[size_t(e)].load(std::memory_order_relaxed) == e ? 1 : 0;
    return count;
  }

 private:
  const OrderedMesh& m_ordered;
  std::unique_ptr<std::atomic<int32_t>[]> m_parent;
  int32_t m_count;
};

// What one range of elements found, to be joined in range order.
struct RangeFindings {
  int32_t triangles = 0;
  int32_t quadrilaterals = 0;
  double area = 0;
  double volume = 0;
  int64_t edges = 0;
  std::vector<MeshSide> openSides, nonManifoldSides, inconsistentSides;
  std::vector<int32_t> degenerate, duplicates;
  // Elements with all corners at one position: on no edge, so their
  // duplicates are looked for apart.
  std::vector<int32_t> pointLike;
  // Elements whose look for an earlier copy met a crowded edge and found none.
  std::vector<int32_t> crowded;
};

// More sides than this on one edge and an element's look for an earlier copy
// along it would take time in proportion to them: such elements are sorted
// out together instead.
constexpr uint32_t kCrowdedEdge = 16;

// Every element of the range, and every edge at its first side.
void CheckRange(const OrderedMesh& ordered, const MeshTopology& topology, Shells& shells, int32_t from, int32_t to,
                RangeFindings& found) {
  const MeshModel& model = ordered.Model();
  for (int32_t e = from; e < to; ++e) {
    ketmo::FetchCorners(model, e + ketmo::kFetchAhead);
    const MeshElement& element = model.elements[e];
    if (element.cornerCount == 3) {
      ++found.triangles;
    } else {
      ++found.quadrilaterals;
    }
    found.area += MeasureOf(model, element, OriginOf(model, e)).area;
    const PositionSet set = PositionSetOf(topology, model, e);
    if (IsDegenerate(set, model, element)) found.degenerate.push_back(ordered.Original(e));

    // An earlier element with the same positions lies on this element's
    // edges: on every one for a triangle, on two of four for a quadrilateral.
    // A triangle looks along the edge between its two lowest positions, which
    // every copy of it has whatever the order of its corners. Along an edge
    // crowded with sides (a fan round one node, thousands of copies) the look
    // is left to FindCrowdedDuplicates, so that it stays short.
    const uint32_t low = set.positions[0];
    uint32_t next = low;  // the lowest of the others, when there are others
    for (int32_t k = 1; k < set.count && next == low; ++k) next = set.positions[k];
    bool onAnEdge = false, looked = false, duplicate = false, crowded = false;
    for (int32_t k = 0; k < element.cornerCount; ++k) {
      const MeshTopology::Side side = MeshTopology::SideOf(e, k);
      const MeshTopology::EdgeSides edge = topology.EdgeOf(side);
      const uint32_t sides = edge.along + edge.against;
      if (sides == 0) continue;  // both corners at one position: no edge
      const uint32_t from = topology.From(side), to = topology.To(side);
      const bool lookHere =
          element.cornerCount != 3 || (!looked && std::min(from, to) == low && std::max(from, to) == next);
      looked = looked || lookHere;
      if (lookHere && !duplicate && sides > kCrowdedEdge) {
        crowded = true;
      } else if (lookHere && !duplicate) {
        topology.VisitEdge(side, [&](MeshTopology::Side other) {
          const int32_t neighbour = MeshTopology::ElementOf(other);
          if (!duplicate && ordered.Original(neighbour) < ordered.Original(e) &&
              model.elements[neighbour].cornerCount == element.cornerCount &&
              PositionSetOf(topology, model, neighbour) == set) {
            duplicate = true;
          }
        });
      }
      onAnEdge = true;
      shells.Join(e, MeshTopology::ElementOf(edge.first));
      if (edge.first != side) continue;
      ++found.edges;
      const MeshSide where{ordered.Original(e), k};
      if (sides == 1) {
        found.openSides.push_back(where);
      } else if (sides >= 3) {
        found.nonManifoldSides.push_back(where);
      } else if (edge.along == 2) {
        found.inconsistentSides.push_back(where);
      }
    }
    if (crowded && !duplicate) found.crowded.push_back(e);
    if (duplicate) found.duplicates.push_back(ordered.Original(e));
    if (!onAnEdge) found.pointLike.push_back(e);
  }
}

template <typename T>
void Append(std::vector<T>& to, const std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// The duplicates among elements on no edge: same corner count, same
// position; the first of each set, in the caller's order, is none.
void FindPointLikeDuplicates(const OrderedMesh& ordered, const MeshTopology& topology,
                             const std::vector<int32_t>& pointLike, std::vector<int32_t>& duplicates) {
  std::vector<std::pair<uint64_t, int32_t>> keyed;
  for (const int32_t e : pointLike) {
    const MeshElement& element = ordered.Model().elements[e];
    keyed.emplace_back((uint64_t(topology.PositionOf(e, 0)) << 3) | uint64_t(element.cornerCount),
                       ordered.Original(e));
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 1; i < keyed.size(); ++i) {
    if (keyed[i].first == keyed[i - 1].first) duplicates.push_back(keyed[i].second);
  }
  std::sort(duplicates.begin(), duplicates.end());
}

// The copies among the elements whose look met a crowded edge and found
// none elsewhere. The first of a set of copies is among them when any later
// one is: a triangle's copies all look along one edge, and the edges a
// quadrilateral shares with the first of its set are all crowded when its
// look found nothing, so the first, which looks along all its edges, met one
// of them.
void FindCrowdedDuplicates(const OrderedMesh& ordered, const MeshTopology& topology,
                           const std::vector<int32_t>& crowded, std::vector<int32_t>& duplicates) {
  struct Entry {
    PositionSet set;
    int32_t original;
  };
  std::vector<Entry> entries;
  entries.reserve(crowded.size());
  for (const int32_t e : crowded) entries.push_back({PositionSetOf(topology, ordered.Model(), e), ordered.Original(e)});
  auto key = [](const Entry& entry) {
    const uint32_t* p = entry.set.positions;
    return std::make_tuple(entry.set.count, p[0], p[1], p[2], p[3], entry.original);
  };
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
  for (size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].set == entries[i - 1].set) duplicates.push_back(entries[i].original);
  }
}

// The findings in the caller's order: sides by element, then corner.
void SortByElement(std::vector<MeshSide>& sides) {
  std::sort(sides.begin(), sides.end(), [](const MeshSide& a, const MeshSide& b) {
    return a.element != b.element ? a.element < b.element : a.corner < b.corner;
  });
}

// Each element's signed volume about its shell's origin, once the shells are
// joined: the sum is the sum of the shells' own volumes.
void SumShellVolumes(const MeshModel& model, Shells& shells, std::vector<RangeFindings>& found) {
  const int32_t ranges = int32_t(found.size());
  ketmo::RunParallel(size_t(ranges), [&](size_t range) {
    const int64_t n = model.elementCount;
    const int32_t from = int32_t(n * int64_t(range) / ranges), to = int32_t(n * int64_t(range + 1) / ranges);
    double volume = 0;
    for (int32_t e = from; e < to; ++e) {
      ketmo::FetchCorners(model, e + ketmo::kFetchAhead);
      volume += MeasureOf(model, model.elements[e], OriginOf(model, shells.Root(e))).volume;
    }
    found[range].volume = volume;
  });
}

void CheckElementsAndEdges(const OrderedMesh& ordered, const MeshTopology& topology, MeshCheckResult& result) {
  const MeshModel& model = ordered.Model();
  Shells shells(ordered);
  // A fixed cut into ranges, whatever the number of cores, so that the sums
  // come out the same on every machine.
  constexpr int32_t kRanges = 16;
  std::vector<RangeFindings> found(kRanges);
  ketmo::RunParallel(kRanges, [&](size_t range) {
    const int64_t n = model.elementCount;
    CheckRange(ordered, topology, shells, int32_t(n * int64_t(range) / kRanges),
               int32_t(n * int64_t(range + 1) / kRanges), found[range]);
  });
  SumShellVolumes(model, shells, found);
  std::vector<int32_t> pointLike, crowded;
  for (const RangeFindings& range : found) {
    result.triangles += range.triangles;
    result.quadrilaterals += range.quadrilaterals;
    result.area += range.area;
    result.volume += range.volume;
    result.edges += range.edges;
    Append(result.openSides, range.openSides);
    Append(result.nonManifoldSides, range.nonManifoldSides);
    Append(result.inconsistentSides, range.inconsistentSides);
    Append(result.degenerate, range.degenerate);
    Append(result.duplicates, range.duplicates);
    Append(pointLike, range.pointLike);
    Append(crowded, range.crowded);
  }
  if (!crowded.empty()) FindCrowdedDuplicates(ordered, topology, crowded, result.duplicates);
  SortByElement(result.openSides);
  SortByElement(result.nonManifoldSides);
  SortByElement(result.inconsistentSides);
  std::sort(result.degenerate.begin(), result.degenerate.end());
  std::sort(result.duplicates.begin(), result.duplicates.end());
  if (!pointLike.empty()) {
    std::vector<int32_t> more;
    FindPointLikeDuplicates(ordered, topology, pointLike, more);
    std::vector<int32_t> all;
    std::merge(result.duplicates.begin(), result.duplicates.end(), more.begin(), more.end(), std::back_inserter(all));
    result.duplicates.swap(all);
  }
  result.shells = shells.Count();
}

// Runs work(from, to) on 16 ranges of the elements, on every core.
template <typename Work>
void ForElementRanges(const MeshModel& model, Work&& work) {
  constexpr int32_t kRanges = 16;
  ketmo::RunParallel(kRanges, [&](size_t range) {
    const int64_t n = model.elementCount;
    work(int32_t(n * int64_t(range) / kRanges), int32_t(n * int64_t(range + 1) / kRanges));
  });
}

// The orientation walks the mesh as the clean-up leaves it: a duplicate or a
// degenerate element on an edge makes it non-manifold, and the walk, which
// crosses only edges of two sides, would stop there and leave a turned element
// turned. Per element: not reached yet, kept (0) or to be flipped (1) by the
// walk, or left out of it.
constexpr int8_t kUnreached = -1;
// A duplicate: it is given the orientation of the first of its set, the
// element the clean-up keeps.
constexpr int8_t kCopy = -2;
// Degenerate: the clean-up removes it, and it stays as it is.
constexpr int8_t kDegenerate = -3;

bool LeftOut(int8_t state) { return state == kCopy || state == kDegenerate; }

// The first element with the same corner count and positions as `e` (`e`
// itself when none comes before it), for an element whose corners lie at
// distinct positions: every element of its set then has exactly one side that
// starts at its first corner's position.
int32_t FirstOfItsSet(const OrderedMesh& ordered, const MeshTopology& topology, int32_t e, const PositionSet& set) {
  const MeshModel& model = ordered.Model();
  const int32_t corners = model.elements[e].cornerCount;
  auto inSet = [&](uint32_t position) {
    return std::find(set.positions, set.positions + set.count, position) != set.positions + set.count;
  };
  int32_t first = e;
  topology.VisitSidesFrom(topology.PositionOf(e, 0), [&](MeshTopology::Side side) {
    const int32_t other = MeshTopology::ElementOf(side);
    // Where the side leads rules out most elements around the position at once.
    if (ordered.Original(other) < ordered.Original(first) && inSet(topology.To(side)) && model.elements[other].cornerCount == corners &&
        PositionSetOf(topology, model, other) == set) {
      first = other;
    }
  });
  return first;
}

// The elements the clean-up removes, by the check's own tests.
void MarkWhatTheCleanUpRemoves(const OrderedMesh& ordered, const MeshTopology& topology, std::vector<int8_t>& state) {
  const MeshModel& model = ordered.Model();
  ForElementRanges(model, [&](int32_t from, int32_t to) {
    for (int32_t e = from; e < to; ++e) {
      ketmo::FetchCorners(model, e + ketmo::kFetchAhead);
      const PositionSet set = PositionSetOf(topology, model, e);
      if (IsDegenerate(set, model, model.elements[e])) {
        state[size_t(e)] = kDegenerate;
      } else if (FirstOfItsSet(ordered, topology, e, set) != e) {
        state[size_t(e)] = kCopy;
      }
    }
  });
}

// The sides on the edge of `side` that the walk sees: those of elements it
// does not leave out.
MeshTopology::EdgeSides WalkedSidesOnEdge(const MeshTopology& topology, MeshTopology::Side side,
                                          const std::vector<int8_t>& state) {
  MeshTopology::EdgeSides walked;
  const uint32_t from = topology.From(side);
  topology.VisitEdge(side, [&](MeshTopology::Side other) {
    if (LeftOut(state[size_t(MeshTopology::ElementOf(other))])) return;
    ++(topology.From(other) == from ? walked.along : walked.against);
    if (other != side) walked.other = other;
  });
  return walked;
}

// Walks the shell of `start` across its edges of two sides, deciding each
// element's orientation; a closed shell then faces outward, an open one keeps
// its larger part as it was. `reached` is room for the shell's elements.
void OrientShell(const MeshModel& model, const MeshTopology& topology, int32_t start, std::vector<int8_t>& state,
                 std::vector<int32_t>& reached) {
  reached.clear();
  state[size_t(start)] = 0;
  reached.push_back(start);
  // Closed: every side meets exactly one other side, and the walk found
  // every pair of neighbours facing alike. The walked elements' corners lie
  // at distinct positions, so each of their sides is an edge of its own.
  bool closed = true;
  for (size_t i = 0; i < reached.size(); ++i) {
    const int32_t e = reached[i];
    for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
      const MeshTopology::EdgeSides edge = WalkedSidesOnEdge(topology, MeshTopology::SideOf(e, k), state);
      if (edge.along + edge.against != 2) {
        closed = false;
        continue;
      }
      const int32_t neighbour = MeshTopology::ElementOf(edge.other);
      // Neighbours face alike when their sides run along the edge in opposite ways.
      const int8_t wanted = int8_t(state[size_t(e)] ^ (edge.along == 2 ? 1 : 0));
      if (state[size_t(neighbour)] == kUnreached) {
        state[size_t(neighbour)] = wanted;
        reached.push_back(neighbour);
      } else if (state[size_t(neighbour)] != wanted) {
        closed = false;  // no orientation suits every neighbour: the walk's stands
      }
    }
  }
  bool turnAll = false;
  if (closed) {
    // The shell's own volume decides its outward side, whatever lies elsewhere.
    const Point origin = OriginOf(model, start);
    double volume = 0;
    for (size_t i = 0; i < reached.size(); ++i) {
      if (i + ketmo::kFetchAhead < reached.size()) ketmo::FetchCorners(model, reached[i + ketmo::kFetchAhead]);
      const int32_t e = reached[i];
      const double v = MeasureOf(model, model.elements[e], origin).volume;
      volume += state[size_t(e)] ? -v : v;
    }
    turnAll = volume < 0;
  } else {
    size_t flipped = 0;
    for (const int32_t e : reached) flipped += size_t(state[size_t(e)]);
    turnAll = flipped * 2 > reached.size();
  }
  if (turnAll) {
    for (const int32_t e : reached) state[size_t(e)] ^= 1;
  }
}

// How a copy's corners go round compared with the first of its set's: 1 the
// same way, -1 the other way, 0 neither (a quadrilateral's corners in
// another order).
int TurnAgainstFirst(const MeshTopology& topology, int32_t corners, int32_t copy, int32_t first) {
  int32_t at = 0;
  while (at < corners && topology.PositionOf(copy, at) != topology.PositionOf(first, 0)) ++at;
  bool same = at < corners, opposite = at < corners;
  for (int32_t k = 1; k < corners; ++k) {
    const uint32_t position = topology.PositionOf(first, k);
    same = same && topology.PositionOf(copy, (at + k) % corners) == position;
    opposite = opposite && topology.PositionOf(copy, (at + corners - k) % corners) == position;
  }
  return same ? 1 : opposite ? -1 : 0;
}

// Each copy ends up facing as the first of its set. A copy whose first the
// walk left out (degenerate) or whose corners go round in another order
// stays as it is. The firsts are no copies: their states are final.
void FollowTheFirstOfEachSet(const OrderedMesh& ordered, const MeshTopology& topology, std::vector<int8_t>& state) {
  const MeshModel& model = ordered.Model();
  ForElementRanges(model, [&](int32_t from, int32_t to) {
    for (int32_t e = from; e < to; ++e) {
      if (state[size_t(e)] != kCopy) continue;
      const int32_t first = FirstOfItsSet(ordered, topology, e, PositionSetOf(topology, model, e));
      const int8_t firstState = state[size_t(first)];
      const int turn = TurnAgainstFirst(topology, model.elements[e].cornerCount, e, first);
      state[size_t(e)] = LeftOut(firstState) || turn == 0 ? 0 : int8_t(firstState ^ (turn < 0 ? 1 : 0));
    }
  });
}

}  // namespace

int CheckMesh(const MeshModel& model, MeshCheckResult& result, const MeshCheckOptions& options) {
  result = MeshCheckResult{};
  result.nodes = model.nodeCount;
  result.elements = model.elementCount;
  try {
    const OrderedMesh ordered(model);
    MeshTopology topology;
    if (!topology.Build(ordered.Model(), ordered.Originals())) return ReportOutOfMemory();
    result.positions = topology.Positions();
    CheckElementsAndEdges(ordered, topology, result);
  } catch (const std::bad_alloc&) {
    result = MeshCheckResult{};
    return ReportOutOfMemory();
  }
  if (options.crossingElements) {
    CrossingOptions crossingOptions;
    crossingOptions.pairBudget = options.crossingPairBudget;
    CrossingResult crossing;
    if (FindCrossingElements(model, crossing, crossingOptions) != 0) {
      result = MeshCheckResult{};
      return 1;
    }
    result.crossingElements = crossing.count;
    result.crossingComplete = crossing.complete;
    result.crossing = std::move(crossing.elements);
  }
  result.openEdges = int64_t(result.openSides.size());
  result.nonManifoldEdges = int64_t(result.nonManifoldSides.size());
  result.inconsistentEdges = int64_t(result.inconsistentSides.size());
  result.degenerateElements = int64_t(result.degenerate.size());
  result.duplicateElements = int64_t(result.duplicates.size());
  result.closed = result.openEdges == 0 && result.nonManifoldEdges == 0 && result.inconsistentEdges == 0;
  return 0;
}

std::vector<int32_t> DegenerateAndDuplicateElements(const MeshCheckResult& result) {
  std::vector<int32_t> elements;
  std::set_union(result.degenerate.begin(), result.degenerate.end(), result.duplicates.begin(), result.duplicates.end(),
                 std::back_inserter(elements));
  return elements;
}

int ElementsToOrient(const MeshModel& model, std::vector<int32_t>& flips) {
  flips.clear();
  try {
    const OrderedMesh ordered(model);
    MeshTopology topology;
    if (!topology.Build(ordered.Model(), ordered.Originals())) return ReportOutOfMemory();
    const int32_t count = ordered.Model().elementCount;
    std::vector<int8_t> state(size_t(count), kUnreached);
    MarkWhatTheCleanUpRemoves(ordered, topology, state);
    // Each walk starts from the first element it has not reached in the
    // caller's order; the walk itself goes from element to neighbour, and so
    // reaches the same elements in the same order whatever order they have.
    std::vector<int32_t> inCallersOrder(static_cast<size_t>(count));
    for (int32_t e = 0; e < count; ++e) inCallersOrder[size_t(ordered.Original(e))] = e;
    std::vector<int32_t> reached;
    reached.reserve(size_t(count));
    for (const int32_t start : inCallersOrder) {
      if (state[size_t(start)] == kUnreached) OrientShell(ordered.Model(), topology, start, state, reached);
    }
    FollowTheFirstOfEachSet(ordered, topology, state);
    for (int32_t e = 0; e < count; ++e) {
      if (state[size_t(e)] == 1) flips.push_back(ordered.Original(e));
    }
    std::sort(flips.begin(), flips.end());
  } catch (const std::bad_alloc&) {
    flips.clear();
    return ReportOutOfMemory();
  }
  return 0;
}
