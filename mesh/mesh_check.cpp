#include "mesh/mesh_check.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "mesh/mesh_topology.h"

namespace {

using ketmo::MeshTopology;

struct Point {
  double x, y, z;
};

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

// Volumes are summed about a node of the mesh, not the coordinate origin,
// which may lie far away (survey coordinates).
Point OriginOf(const MeshModel& model) {
  if (model.elementCount == 0) return {0, 0, 0};
  const MeshNode& node = model.nodes[model.elements[0].indices[0]];
  return {node.x, node.y, node.z};
}

// An element's positions in ascending order, with their number: what makes
// two elements duplicates.
struct PositionSet {
  uint32_t positions[4] = {0, 0, 0, 0};
  int32_t count = 0;
  bool operator==(const PositionSet& other) const {
    return count == other.count && std::equal(positions, positions + count, other.positions);
  }
};

PositionSet PositionSetOf(const MeshTopology& topology, const MeshElement& element) {
  PositionSet set;
  set.count = element.cornerCount;
  for (int32_t k = 0; k < set.count; ++k) {
    // Insertion into the sorted front: at most four.
    const uint32_t position = topology.PositionOf(element.indices[k]);
    int32_t at = k;
    for (; at > 0 && set.positions[at - 1] > position; --at) set.positions[at] = set.positions[at - 1];
    set.positions[at] = position;
  }
  return set;
}

uint64_t HashOf(const PositionSet& set) {
  uint64_t h = uint64_t(set.count);
  for (int32_t k = 0; k < set.count; ++k) h = (h ^ set.positions[k]) * 0x9E3779B97F4A7C15ull + (h >> 29);
  h ^= h >> 32;
  return h * 0xFF51AFD7ED558CCDull;
}

bool HasRepeatedPosition(const PositionSet& set) {
  for (int32_t k = 1; k < set.count; ++k) {
    if (set.positions[k] == set.positions[k - 1]) return true;
  }
  return false;
}

// Per element: degenerate or not, area, volume, and the duplicates of
// earlier elements (found through a table of element numbers by position set).
void CheckElements(const MeshModel& model, const MeshTopology& topology, MeshCheckResult& result) {
  const Point origin = OriginOf(model);
  size_t size = 16;
  while (size * 3 / 4 < size_t(model.elementCount)) size *= 2;
  constexpr int32_t kEmpty = -1;
  std::vector<int32_t> table(size, kEmpty);
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    if (element.cornerCount == 3) {
      ++result.triangles;
    } else {
      ++result.quadrilaterals;
    }
    const Measure measure = MeasureOf(model, element, origin);
    result.area += measure.area;
    result.volume += measure.volume;
    const PositionSet set = PositionSetOf(topology, element);
    if (HasRepeatedPosition(set) || measure.area == 0) result.degenerate.push_back(e);
    for (size_t slot = HashOf(set) & (size - 1);; slot = (slot + 1) & (size - 1)) {
      if (table[slot] == kEmpty) {
        table[slot] = e;
        break;
      }
      if (PositionSetOf(topology, model.elements[table[slot]]) == set) {
        result.duplicates.push_back(e);
        break;
      }
    }
  }
}

// Joins elements into shells.
class Shells {
 public:
  explicit Shells(int32_t elements) : m_parent(size_t(elements)) {
    for (int32_t e = 0; e < elements; ++e) m_parent[size_t(e)] = e;
  }
  int32_t Root(int32_t e) {
    while (m_parent[size_t(e)] != e) {
      m_parent[size_t(e)] = m_parent[size_t(m_parent[size_t(e)])];
      e = m_parent[size_t(e)];
    }
    return e;
  }
  void Join(int32_t a, int32_t b) {
    a = Root(a);
    b = Root(b);
    if (a != b) m_parent[size_t(std::max(a, b))] = std::min(a, b);
  }
  int64_t Count() {
    int64_t count = 0;
    for (size_t e = 0; e < m_parent.size(); ++e) count += m_parent[e] == int32_t(e) ? 1 : 0;
    return count;
  }

 private:
  std::vector<int32_t> m_parent;
};

// Every edge once, at its first side: how many sides use it and which way.
void CheckEdges(const MeshModel& model, const MeshTopology& topology, MeshCheckResult& result) {
  Shells shells(model.elementCount);
  for (int32_t e = 0; e < model.elementCount; ++e) {
    for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
      const MeshTopology::Side side = MeshTopology::SideOf(e, k);
      const MeshTopology::EdgeSides edge = topology.SidesOnEdge(side);
      const uint32_t sides = edge.along + edge.against;
      if (sides == 0) continue;  // both corners at one position: no edge
      shells.Join(e, MeshTopology::ElementOf(edge.first));
      if (edge.first != side) continue;
      ++result.edges;
      const MeshSide where{e, k};
      if (sides == 1) {
        result.openSides.push_back(where);
      } else if (sides >= 3) {
        result.nonManifoldSides.push_back(where);
      } else if (edge.along == 2) {
        result.inconsistentSides.push_back(where);
      }
    }
  }
  result.shells = shells.Count();
}

}  // namespace

int CheckMesh(const MeshModel& model, MeshCheckResult& result) {
  result = MeshCheckResult{};
  result.nodes = model.nodeCount;
  result.elements = model.elementCount;
  try {
    MeshTopology topology;
    if (!topology.Weld(model)) return ReportOutOfMemory();
    result.positions = topology.Positions();
    CheckElements(model, topology, result);
    if (!topology.ListSides()) return ReportOutOfMemory();
    CheckEdges(model, topology, result);
  } catch (const std::bad_alloc&) {
    result = MeshCheckResult{};
    return ReportOutOfMemory();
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
    MeshTopology topology;
    if (!topology.Build(model)) return ReportOutOfMemory();
    // Per element: not reached yet, kept, or to be flipped.
    constexpr int8_t kUnreached = -1;
    std::vector<int8_t> flip(size_t(model.elementCount), kUnreached);
    // Elements in the order the walks reach them: each walk's elements lie
    // together.
    std::vector<int32_t> reached;
    reached.reserve(size_t(model.elementCount));
    for (int32_t start = 0; start < model.elementCount; ++start) {
      if (flip[size_t(start)] != kUnreached) continue;
      const size_t first = reached.size();
      flip[size_t(start)] = 0;
      reached.push_back(start);
      // Closed: every side meets exactly one other side, and the walk found
      // every pair of neighbours facing alike.
      bool closed = true;
      for (size_t i = first; i < reached.size(); ++i) {
        const int32_t e = reached[i];
        for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
          const MeshTopology::Side side = MeshTopology::SideOf(e, k);
          const MeshTopology::EdgeSides edge = topology.SidesOnEdge(side);
          const uint32_t sides = edge.along + edge.against;
          if (sides == 0) continue;
          const int32_t neighbour = MeshTopology::ElementOf(edge.other);
          if (sides != 2 || neighbour == e) {
            closed = false;
            continue;
          }
          // Neighbours face alike when their sides run along the edge in opposite ways.
          const int8_t wanted = int8_t(flip[size_t(e)] ^ (edge.along == 2 ? 1 : 0));
          if (flip[size_t(neighbour)] == kUnreached) {
            flip[size_t(neighbour)] = wanted;
            reached.push_back(neighbour);
          } else if (flip[size_t(neighbour)] != wanted) {
            closed = false;  // no orientation suits every neighbour: the walk's stands
          }
        }
      }
      // A closed shell faces outward; an open one keeps its larger part as it was.
      bool turnAll = false;
      if (closed) {
        const Point origin = OriginOf(model);
        double volume = 0;
        for (size_t i = first; i < reached.size(); ++i) {
          const int32_t e = reached[i];
          const double v = MeasureOf(model, model.elements[e], origin).volume;
          volume += flip[size_t(e)] ? -v : v;
        }
        turnAll = volume < 0;
      } else {
        size_t flipped = 0;
        for (size_t i = first; i < reached.size(); ++i) flipped += size_t(flip[size_t(reached[i])]);
        turnAll = flipped * 2 > reached.size() - first;
      }
      if (turnAll) {
        for (size_t i = first; i < reached.size(); ++i) flip[size_t(reached[i])] ^= 1;
      }
    }
    for (int32_t e = 0; e < model.elementCount; ++e) {
      if (flip[size_t(e)] == 1) flips.push_back(e);
    }
  } catch (const std::bad_alloc&) {
    flips.clear();
    return ReportOutOfMemory();
  }
  return 0;
}
