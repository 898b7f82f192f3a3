#include "mesh/hole_filling.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "mesh/chord_split_patch.h"
#include "mesh/hole_loops.h"
#include "mesh/mesh_topology.h"
#include "mesh/parallel_chunks.h"
#include "mesh/polygon_patch.h"
#include "mesh/vector3_math.h"

namespace {

using ketmo::HoleLoops;
using ketmo::HoleRim;
using ketmo::MeshTopology;
using ketmo::PatchTriangle;

// Up to this many corners the minimum-weight triangulation (O(n^3)) is
// affordable; longer rims are cut along chords, as far as they have any, into
// pieces of kPieceCorners: a long thin hole becomes many small pieces, which
// cost far less together than pieces of the largest affordable size.
constexpr size_t kMinimumWeightCorners = 100;
constexpr size_t kPieceCorners = 32;

// What one range of loops gave, to be joined in loop order.
struct RangePatches {
  std::vector<MeshElement> triangles;
  int64_t filled = 0;
  int64_t tooLarge = 0;
  int64_t unfilled = 0;
};

Vector3 ToVector(const MeshNode& node) { return {node.x, node.y, node.z}; }

// The unit normal of an element (Newell's, so a bent quadrilateral has one too).
Vector3 ElementNormal(const MeshModel& model, int32_t e) {
  const MeshElement& element = model.elements[e];
  const Vector3 origin = ToVector(model.nodes[element.indices[0]]);
  Vector3 sum{0, 0, 0};
  for (int32_t k = 0; k < element.cornerCount; ++k) {
    const Vector3 a = ketmo::Minus(ToVector(model.nodes[element.indices[k]]), origin);
    const Vector3 b = ketmo::Minus(ToVector(model.nodes[element.indices[(k + 1) % element.cornerCount]]), origin);
    sum = ketmo::Plus(sum, ketmo::Cross(a, b));
  }
  return ketmo::Unit(sum);
}

// Whether an element's side joins the two positions, either way.
bool Joined(const MeshTopology& topology, uint32_t p, uint32_t q) {
  bool joined = false;
  topology.VisitSidesFrom(p, [&](MeshTopology::Side side) { joined = joined || topology.To(side) == q; });
  topology.VisitSidesFrom(q, [&](MeshTopology::Side side) { joined = joined || topology.To(side) == p; });
  return joined;
}

// The rim's corners scaled by powers of two (exact, and never out of range)
// to about unit size around their centre, so that the triangulation's
// products neither overflow nor vanish. False when a corner is not a finite
// number.
bool PlaceCorners(const MeshModel& model, const std::vector<int32_t>& nodes, std::vector<Vector3>& points) {
  points.clear();
  double largest = 0;
  for (const int32_t node : nodes) {
    const Vector3 p = ToVector(model.nodes[node]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    points.push_back(p);
  }
  auto scaleToUnit = [&](double size) {
    int exponent = 0;
    std::frexp(size, &exponent);
    for (Vector3& p : points) p = {std::ldexp(p.x, -exponent), std::ldexp(p.y, -exponent), std::ldexp(p.z, -exponent)};
  };
  if (largest > 0) scaleToUnit(largest);
  Vector3 centre{0, 0, 0};
  for (const Vector3& p : points) centre = ketmo::Plus(centre, p);
  centre = ketmo::Scaled(centre, 1.0 / double(points.size()));
  double extent = 0;
  for (Vector3& p : points) {
    p = ketmo::Minus(p, centre);
    extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  }
  if (extent > 0) scaleToUnit(extent);
  return true;
}

// Triangulates one loop into `out`.
class LoopFiller {
 public:
  LoopFiller(const MeshModel& model, const MeshTopology& topology, const HoleFillOptions& options)
      : m_model(model), m_topology(topology), m_options(options) {}

  void Fill(const MeshTopology::Side* sides, size_t n, RangePatches& out) {
    if (int64_t(n) > m_options.maxHoleEdges) {
      ++out.tooLarge;
      return;
    }
    // Each corner is the node of the rim element's corner where its side starts.
    m_nodes.clear();
    for (size_t i = 0; i < n; ++i) {
      m_nodes.push_back(m_model.elements[MeshTopology::ElementOf(sides[i])].indices[MeshTopology::CornerOf(sides[i])]);
    }
    if (n < 3 || !PlaceCorners(m_model, m_nodes, m_rim.points)) {
      ++out.unfilled;
      return;
    }
    m_rim.rimNormals.clear();
    for (size_t i = 0; i < n; ++i) m_rim.rimNormals.push_back(ElementNormal(m_model, MeshTopology::ElementOf(sides[i])));
    m_rim.joined = [this, sides](int32_t i, int32_t k) {
      return Joined(m_topology, m_topology.From(sides[i]), m_topology.From(sides[k]));
    };
    m_patch.clear();
    if (n == 3) {
      m_patch.push_back({0, 2, 1});
    } else if (n <= kMinimumWeightCorners) {
      ketmo::MinimumWeightPatch(m_rim, m_patch);
    } else {
      ketmo::ChordSplitPatch(m_rim, kPieceCorners, kMinimumWeightCorners, m_patch);
    }
    for (const PatchTriangle& t : m_patch) {
      out.triangles.push_back({{m_nodes[size_t(t.a)], m_nodes[size_t(t.b)], m_nodes[size_t(t.c)], 0}, 3});
    }
    ++out.filled;
  }

 private:
  const MeshModel& m_model;
  const MeshTopology& m_topology;
  const HoleFillOptions& m_options;
  std::vector<int32_t> m_nodes;
  HoleRim m_rim;
  std::vector<PatchTriangle> m_patch;
};

// The loops in ranges of about equal numbers of sides, patched on every core.
void PatchLoops(const MeshModel& model, const MeshTopology& topology, const HoleLoops& loops,
                const HoleFillOptions& options, HoleFillResult& result) {
  constexpr size_t kRanges = 16;
  std::vector<size_t> firstLoop{0};
  for (size_t loop = 0; loop < loops.Count() && firstLoop.size() < kRanges; ++loop) {
    if (loops.starts[loop + 1] * kRanges >= loops.sides.size() * firstLoop.size()) firstLoop.push_back(loop + 1);
  }
  if (firstLoop.back() != loops.Count()) firstLoop.push_back(loops.Count());
  std::vector<RangePatches> ranges(firstLoop.size() - 1);
  ketmo::RunParallel(ranges.size(), [&](size_t range) {
    LoopFiller filler(model, topology, options);
    for (size_t loop = firstLoop[range]; loop < firstLoop[range + 1]; ++loop) {
      const size_t start = loops.starts[loop];
      filler.Fill(&loops.sides[start], loops.starts[loop + 1] - start, ranges[range]);
    }
  });
  for (const RangePatches& range : ranges) {
    result.triangles.insert(result.triangles.end(), range.triangles.begin(), range.triangles.end());
    result.filled += range.filled;
    result.tooLarge += range.tooLarge;
    result.unfilled += range.unfilled;
  }
}

}  // namespace

int FillHoles(const MeshModel& model, const HoleFillOptions& options, HoleFillResult& result) {
  result = HoleFillResult{};
  try {
    MeshTopology topology;
    if (!topology.Build(model)) return ReportOutOfMemory();
    HoleLoops loops;
    ketmo::FindHoleLoops(model, topology, loops);
    result.holes = int64_t(loops.Count()) + loops.brokenChains;
    result.unfilled = loops.brokenChains;
    PatchLoops(model, topology, loops, options, result);
  } catch (const std::bad_alloc&) {
    result = HoleFillResult{};
    return ReportOutOfMemory();
  }
  return 0;
}
