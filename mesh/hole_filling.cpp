#include "mesh/hole_filling.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "mesh/chord_split_patch.h"
#include "mesh/element_normal.h"
#include "mesh/hole_loops.h"
#include "mesh/mesh_topology.h"
#include "mesh/parallel_chunks.h"
#include "mesh/polygon_patch.h"
#include "mesh/triangle_crossing.h"
#include "mesh/vector3_math.h"

namespace {

using ketmo::HoleLoops;
using ketmo::HoleRim;
using ketmo::MeshTopology;
using ketmo::PatchTriangle;

// Up to this many corners the minimum-weight triangulation (O(n^4) at most,
// well under a second) is affordable; longer rims are cut along chords, as far as they have any, into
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

  void Fill(const MeshTopology::Side* sides, const uint8_t* against, size_t n, RangePatches& out) {
    if (int64_t(n) > m_options.maxHoleEdges) {
      ++out.tooLarge;
      return;
    }
    // Each corner is where its side is walked from: the node of the rim
    // element's corner where the side starts, or ends where it is walked
    // against (its element faces the other way, and its normal is turned).
    m_nodes.clear();
    m_positions.clear();
    m_rim.rimNormals.clear();
    for (size_t i = 0; i < n; ++i) {
      const int32_t e = MeshTopology::ElementOf(sides[i]);
      const int32_t corner =
          (MeshTopology::CornerOf(sides[i]) + (against[i] ? 1 : 0)) % m_model.elements[e].cornerCount;
      m_nodes.push_back(m_model.elements[e].indices[corner]);
      m_positions.push_back(against[i] ? m_topology.To(sides[i]) : m_topology.From(sides[i]));
      const Vector3 normal = ketmo::ElementNormal(m_model, e);
      m_rim.rimNormals.push_back(against[i] ? ketmo::Scaled(normal, -1) : normal);
    }
    // The loop from its corner at the least place: the same hole gives the
    // same patch wherever the walk met it first, whatever the file's order.
    size_t first = 0;
    for (size_t i = 1; i < n; ++i) {
      if (ketmo::LessPlace(m_model.nodes[m_nodes[i]], m_model.nodes[m_nodes[first]])) first = i;
    }
    std::rotate(m_nodes.begin(), m_nodes.begin() + std::ptrdiff_t(first), m_nodes.end());
    std::rotate(m_positions.begin(), m_positions.begin() + std::ptrdiff_t(first), m_positions.end());
    std::rotate(m_rim.rimNormals.begin(), m_rim.rimNormals.begin() + std::ptrdiff_t(first), m_rim.rimNormals.end());
    if (n < 3 || !PlaceCorners(m_model, m_nodes, m_rim.points)) {
      ++out.unfilled;
      return;
    }
    m_rim.joined = [this](int32_t i, int32_t k) {
      return Joined(m_topology, m_positions[size_t(i)], m_positions[size_t(k)]);
    };
    m_rim.flat = [this](int32_t i, int32_t j, int32_t k) {
      ketmo::SpaceTriangle triangle;
      const int32_t corners[3] = {i, j, k};
      for (int c = 0; c < 3; ++c) {
        const MeshNode& node = m_model.nodes[m_nodes[size_t(corners[c])]];
        triangle.corner[c][0] = node.x, triangle.corner[c][1] = node.y, triangle.corner[c][2] = node.z;
      }
      return ketmo::IsDegenerate(triangle);
    };
    m_patch.clear();
    if (n <= kMinimumWeightCorners) {
      m_patcher.Patch(m_rim, m_patch);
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
  std::vector<uint32_t> m_positions;
  HoleRim m_rim;
  ketmo::MinimumWeightPatcher m_patcher;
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
      filler.Fill(&loops.sides[start], &loops.against[start], loops.starts[loop + 1] - start, ranges[range]);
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
