#include "mesh/ordered_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "mesh/parallel_chunks.h"

namespace ketmo {

namespace {

// A fixed cut into ranges, whatever the number of cores, so that the order
// comes out the same on every machine.
constexpr size_t kRanges = 16;

// Runs work(range, from, to) on the ranges, on every core.
template <typename Work>
void ForRanges(int32_t count, Work&& work) {
  RunParallel(kRanges, [&](size_t range) {
    work(range, int32_t(int64_t(count) * int64_t(range) / int64_t(kRanges)),
         int32_t(int64_t(count) * int64_t(range + 1) / int64_t(kRanges)));
  });
}

struct Box {
  double low[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()};
  double high[3] = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};
};

const MeshNode& FirstCorner(const MeshModel& model, int32_t e) { return model.nodes[model.elements[e].indices[0]]; }

// The box of the elements' first corners, finite coordinates only.
Box BoxOfFirstCorners(const MeshModel& model) {
  std::vector<Box> boxes(kRanges);
  ForRanges(model.elementCount, [&](size_t range, int32_t from, int32_t to) {
    Box& box = boxes[range];
    for (int32_t e = from; e < to; ++e) {
      const MeshNode& node = FirstCorner(model, e);
      const double xyz[3] = {node.x, node.y, node.z};
      for (int axis = 0; axis < 3; ++axis) {
        if (!std::isfinite(xyz[axis])) continue;
        box.low[axis] = std::min(box.low[axis], xyz[axis]);
        box.high[axis] = std::max(box.high[axis], xyz[axis]);
      }
    }
  });
  Box all;
  for (const Box& box : boxes) {
    for (int axis = 0; axis < 3; ++axis) {
      all.low[axis] = std::min(all.low[axis], box.low[axis]);
      all.high[axis] = std::max(all.high[axis], box.high[axis]);
    }
  }
  return all;
}

constexpr int kBitsPerAxis = 10;

// The coordinate's cell along one axis of the box; what is not a finite
// number, or lies outside, goes to the nearest end.
uint32_t Cell(double value, double low, double high) {
  if (!(high > low)) return 0;
  const double t = (value - low) / (high - low) * double(1 << kBitsPerAxis);
  if (!(t > 0)) return 0;  // NaN too
  return t >= double((1 << kBitsPerAxis) - 1) ? (1u << kBitsPerAxis) - 1 : uint32_t(t);
}

// The cell's bits spread to every third place.
uint32_t Spread(uint32_t bits) {
  bits = (bits | (bits << 16)) & 0x030000FFu;
  bits = (bits | (bits << 8)) & 0x0300F00Fu;
  bits = (bits | (bits << 4)) & 0x030C30C3u;
  bits = (bits | (bits << 2)) & 0x09249249u;
  return bits;
}

constexpr int kKeyBits = 3 * kBitsPerAxis;

// Each element's Morton key (the cells of its first corner interleaved)
// above its index; sorting these orders the elements along a curve that
// keeps near cells near, and keeps the caller's order within a cell.
std::vector<uint64_t> KeyedElements(const MeshModel& model) {
  const Box box = BoxOfFirstCorners(model);
  std::vector<uint64_t> keyed(size_t(model.elementCount));
  ForRanges(model.elementCount, [&](size_t, int32_t from, int32_t to) {
    for (int32_t e = from; e < to; ++e) {
      const MeshNode& node = FirstCorner(model, e);
      const uint32_t key = Spread(Cell(node.x, box.low[0], box.high[0])) |
                           Spread(Cell(node.y, box.low[1], box.high[1])) << 1 |
                           Spread(Cell(node.z, box.low[2], box.high[2])) << 2;
      keyed[size_t(e)] = uint64_t(key) << 32 | uint32_t(e);
    }
  });
  return keyed;
}

// A least-significant-digit radix sort on the key above bit 32; stable, so
// the element indices below break ties the same way every time.
void SortByKey(std::vector<uint64_t>& keyed) {
  constexpr int kDigitBits = 10;
  constexpr size_t kBuckets = size_t(1) << kDigitBits;
  std::vector<uint64_t> other(keyed.size());
  std::vector<size_t> start(kBuckets);
  for (int shift = 32; shift < 32 + kKeyBits; shift += kDigitBits) {
    std::fill(start.begin(), start.end(), 0);
    for (const uint64_t k : keyed) ++start[(k >> shift) & (kBuckets - 1)];
    size_t sum = 0;
    for (size_t& s : start) sum += std::exchange(s, sum);
    for (const uint64_t k : keyed) other[start[(k >> shift) & (kBuckets - 1)]++] = k;
    keyed.swap(other);
  }
}

// Tidy: most elements lie in the same coarse cell (a 64th of the box each
// way) as the element before them.
bool Tidy(const std::vector<uint64_t>& keyed) {
  constexpr int kCoarse = 32 + kKeyBits - 18;
  std::vector<int64_t> near(kRanges);
  ForRanges(int32_t(keyed.size()), [&](size_t range, int32_t from, int32_t to) {
    for (int32_t e = std::max(1, from); e < to; ++e) near[range] += (keyed[e] >> kCoarse) == (keyed[e - 1] >> kCoarse);
  });
  int64_t all = 0;
  for (const int64_t n : near) all += n;
  return all * 4 >= int64_t(keyed.size()) * 3;
}

}  // namespace

OrderedMesh::OrderedMesh(const MeshModel& model) : m_model(model) {
  const int32_t count = std::max<int32_t>(0, model.elementCount);
  {
    std::vector<uint64_t> keyed = KeyedElements(model);
    if (Tidy(keyed)) return;
    SortByKey(keyed);
    m_original.resize(size_t(count));
    for (size_t i = 0; i < keyed.size(); ++i) m_original[i] = int32_t(uint32_t(keyed[i]));
  }
  m_elements.reset(new MeshElement[size_t(count)]);
  ForRanges(count, [&](size_t, int32_t from, int32_t to) {
    for (int32_t e = from; e < to; ++e) m_elements[size_t(e)] = model.elements[m_original[size_t(e)]];
  });
  m_model.elements = m_elements.get();
  m_model.elementCount = count;
  m_model.elementCapacity = count;
}

}  // namespace ketmo
