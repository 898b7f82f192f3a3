#include "mesh/crossing_elements.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <new>

#include "mesh/fetch_ahead.h"
#include "mesh/parallel_chunks.h"
#include "mesh/triangle_crossing.h"

namespace {

using ketmo::RunParallel;
using ketmo::SpaceTriangle;

constexpr size_t kChunk = 16384;  // elements per piece of parallel work
constexpr int32_t kLeafSize = 8;  // elements per leaf of the box tree
constexpr size_t kLeavesPerPiece = 512;
constexpr size_t kPiecesPerBatch = 2048;  // pieces of the pair search handed to the cores at once
constexpr uint8_t kFirstTriangle = 1, kSecondTriangle = 2;  // which drawn triangles have area

struct Box {
  double lo[3], hi[3];
  bool Meets(const Box& other) const {
    return lo[0] <= other.hi[0] && other.lo[0] <= hi[0] && lo[1] <= other.hi[1] && other.lo[1] <= hi[1] &&
           lo[2] <= other.hi[2] && other.lo[2] <= hi[2];
  }
};

// Tree boxes are floats rounded outward: half the memory, never too small.
struct FloatBox {
  float lo[3], hi[3];
  bool Meets(const FloatBox& other) const {
    return lo[0] <= other.hi[0] && other.lo[0] <= hi[0] && lo[1] <= other.hi[1] && other.lo[1] <= hi[1] &&
           lo[2] <= other.hi[2] && other.lo[2] <= hi[2];
  }
  void Take(const FloatBox& other) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], other.lo[k]);
      hi[k] = std::max(hi[k], other.hi[k]);
    }
  }
};

float FloatDown(double value) {
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -INFINITY;
  const float f = float(value);
  return double(f) > value ? std::nextafter(f, -INFINITY) : f;
}

float FloatUp(double value) {
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -FLT_MAX;
  const float f = float(value);
  return double(f) < value ? std::nextafter(f, INFINITY) : f;
}

FloatBox Outward(const Box& box) {
  FloatBox f;
  for (int k = 0; k < 3; ++k) {
    f.lo[k] = FloatDown(box.lo[k]);
    f.hi[k] = FloatUp(box.hi[k]);
  }
  return f;
}

const double* Corner(const MeshModel& model, const MeshElement& element, int corner) {
  return &model.nodes[element.indices[corner]].x;
}

SpaceTriangle DrawnTriangle(const MeshModel& model, int32_t e, int which) {
  const MeshElement& element = model.elements[e];
  const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  SpaceTriangle t;
  for (int i = 0; i < 3; ++i) {
    const MeshNode& node = model.nodes[element.indices[corners[which][i]]];
    t.corner[i][0] = node.x;
    t.corner[i][1] = node.y;
    t.corner[i][2] = node.z;
  }
  return t;
}

Box ElementBox(const MeshModel& model, int32_t e) {
  const MeshElement& element = model.elements[e];
  Box box;
  for (int k = 0; k < 3; ++k) box.lo[k] = box.hi[k] = Corner(model, element, 0)[k];
  for (int c = 1; c < element.cornerCount; ++c) {
    const double* p = Corner(model, element, c);
    for (int k = 0; k < 3; ++k) {
      box.lo[k] = std::min(box.lo[k], p[k]);
      box.hi[k] = std::max(box.hi[k], p[k]);
    }
  }
  return box;
}

// The drawn triangles of an element that have area; none when the element
// refers to a missing node or has a coordinate that is not finite.
uint8_t UsableTriangles(const MeshModel& model, int32_t e) {
  const MeshElement& element = model.elements[e];
  if (element.cornerCount != 3 && element.cornerCount != 4) return 0;
  for (int c = 0; c < element.cornerCount; ++c) {
    const int32_t node = element.indices[c];
    if (node < 0 || node >= model.nodeCount) return 0;
    const MeshNode& p = model.nodes[node];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
  }
  uint8_t usable = 0;
  if (!ketmo::IsDegenerate(DrawnTriangle(model, e, 0))) usable |= kFirstTriangle;
  if (element.cornerCount == 4 && !ketmo::IsDegenerate(DrawnTriangle(model, e, 1))) usable |= kSecondTriangle;
  return usable;
}

// Three 10-bit numbers interleaved: a point's place along the Z-order curve.
uint64_t Interleave(uint32_t x, uint32_t y, uint32_t z) {
  auto spread = [](uint64_t v) {
    v &= 0x3ff;
    v = (v | (v << 16)) & 0x030000ff;
    v = (v | (v << 8)) & 0x0300f00f;
    v = (v | (v << 4)) & 0x030c30c3;
    v = (v | (v << 2)) & 0x09249249;
    return v;
  };
  return spread(x) | (spread(y) << 1) | (spread(z) << 2);
}

// Asks the memory for what the element a few places on in the list will
// need, its corners a step before it, so that elements spread out in memory
// (a shuffled file) are read in list order without waiting on each load in
// turn.
void FetchAhead(const MeshModel& model, const std::vector<int32_t>& order, size_t i, size_t end) {
  constexpr size_t kAhead = 8;
  if (i + 2 * kAhead < end) ketmo::FetchLine(&model.elements[order[i + 2 * kAhead]]);
  if (i + kAhead < end) ketmo::FetchCorners(model, order[i + kAhead]);
}

// The usable elements in Z order of their boxes' centres, so that elements
// close in the list are close in space.
std::vector<int32_t> ElementsAlongCurve(const MeshModel& model, const std::vector<uint8_t>& usable) {
  const size_t count = size_t(model.elementCount), pieces = (count + kChunk - 1) / kChunk;
  std::vector<Box> pieceBounds(pieces);
  std::vector<size_t> pieceUsable(pieces + 1, 0);
  RunParallel(pieces, [&](size_t piece) {
    Box bounds{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    size_t n = 0;
    for (size_t e = piece * kChunk; e < std::min(count, (piece + 1) * kChunk); ++e) {
      if (!usable[e]) continue;
      ++n;
      const Box box = ElementBox(model, int32_t(e));
      for (int k = 0; k < 3; ++k) {
        const double centre = 0.5 * box.lo[k] + 0.5 * box.hi[k];
        bounds.lo[k] = std::min(bounds.lo[k], centre);
        bounds.hi[k] = std::max(bounds.hi[k], centre);
      }
    }
    pieceBounds[piece] = bounds;
    pieceUsable[piece + 1] = n;
  });
  Box bounds{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
  for (size_t piece = 0; piece < pieces; ++piece) {
    for (int k = 0; k < 3; ++k) {
      bounds.lo[k] = std::min(bounds.lo[k], pieceBounds[piece].lo[k]);
      bounds.hi[k] = std::max(bounds.hi[k], pieceBounds[piece].hi[k]);
    }
    pieceUsable[piece + 1] += pieceUsable[piece];
  }
  double scale[3];
  for (int k = 0; k < 3; ++k) {
    const double extent = bounds.hi[k] - bounds.lo[k];
    scale[k] = extent > 0 && std::isfinite(extent) ? 1023.0 / extent : 0;
  }
  // Keys: the curve position above, the element below.
  std::vector<uint64_t> keys(pieceUsable[pieces]);
  RunParallel(pieces, [&](size_t piece) {
    size_t at = pieceUsable[piece];
    for (size_t e = piece * kChunk; e < std::min(count, (piece + 1) * kChunk); ++e) {
      if (!usable[e]) continue;
      const Box box = ElementBox(model, int32_t(e));
      uint32_t cell[3];
      for (int k = 0; k < 3; ++k) {
        const double place = ((0.5 * box.lo[k] + 0.5 * box.hi[k]) - bounds.lo[k]) * scale[k];
        // Boxes of huge extent may give no number here: they go to the first cell.
        cell[k] = place > 0 ? uint32_t(std::min(place, 1023.0)) : 0;
      }
      keys[at++] = (Interleave(cell[0], cell[1], cell[2]) << 32) | uint64_t(e);
    }
  });
  // Radix sort on the 30 bits of the curve position, ten at a time.
  std::vector<uint64_t> sorted(keys.size());
  for (int shift = 32; shift < 62; shift += 10) {
    size_t starts[1025] = {};
    for (uint64_t key : keys) ++starts[((key >> shift) & 1023) + 1];
    for (int digit = 0; digit < 1024; ++digit) starts[digit + 1] += starts[digit];
    for (uint64_t key : keys) sorted[starts[(key >> shift) & 1023]++] = key;
    keys.swap(sorted);
  }
  sorted = std::vector<uint64_t>();
  std::vector<int32_t> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = int32_t(keys[i] & 0xffffffffu);
  return order;
}

// The ordered elements' boxes and a tree of boxes over them, stored level by
// level: level 0 holds a box per leaf (kLeafSize consecutive elements), each
// level above one per two boxes below, up to a single root.
struct BoxTree {
  std::vector<FloatBox> elementBoxes;  // in the order of the elements
  std::vector<FloatBox> boxes;
  std::vector<size_t> levelStart;  // of each level in boxes, and the end
  size_t LevelSize(size_t level) const { return levelStart[level + 1] - levelStart[level]; }
  size_t Levels() const { return levelStart.size() - 1; }
  const FloatBox& At(size_t level, size_t index) const { return boxes[levelStart[level] + index]; }
};

BoxTree BuildTree(const MeshModel& model, const std::vector<int32_t>& order) {
  BoxTree tree;
  const size_t leaves = (order.size() + kLeafSize - 1) / kLeafSize;
  size_t total = 0;
  tree.levelStart.push_back(0);
  for (size_t n = leaves;; n = (n + 1) / 2) {
    total += n;
    tree.levelStart.push_back(total);
    if (n <= 1) break;
  }
  tree.elementBoxes.resize(order.size());
  tree.boxes.resize(total);
  RunParallel((leaves + kLeavesPerPiece - 1) / kLeavesPerPiece, [&](size_t piece) {
    const size_t pieceEnd = std::min(order.size(), (piece + 1) * kLeavesPerPiece * kLeafSize);
    for (size_t leaf = piece * kLeavesPerPiece; leaf < std::min(leaves, (piece + 1) * kLeavesPerPiece); ++leaf) {
      const size_t begin = leaf * kLeafSize, end = std::min(order.size(), begin + kLeafSize);
      for (size_t i = begin; i < end; ++i) {
        FetchAhead(model, order, i, pieceEnd);
        tree.elementBoxes[i] = Outward(ElementBox(model, order[i]));
      }
      FloatBox box = tree.elementBoxes[begin];
      for (size_t i = begin + 1; i < end; ++i) box.Take(tree.elementBoxes[i]);
      tree.boxes[leaf] = box;
    }
  });
  for (size_t level = 1; level < tree.Levels(); ++level) {
    for (size_t i = 0; i < tree.LevelSize(level); ++i) {
      FloatBox box = tree.At(level - 1, 2 * i);
      if (2 * i + 1 < tree.LevelSize(level - 1)) box.Take(tree.At(level - 1, 2 * i + 1));
      tree.boxes[tree.levelStart[level] + i] = box;
    }
  }
  return tree;
}

// What the search may spend (candidate pairs, or work), handed out to the
// workers in small batches, so that they rarely meet at the shared counter.
class Budget {
 public:
  explicit Budget(int64_t limit) : m_limit(std::max<int64_t>(limit, 0)) {
    m_batch = std::clamp<int64_t>(m_limit / 1024, 1, 4096);
  }
  // Takes `units` from the worker's allowance; false once the budget is spent.
  bool Take(int64_t& allowance, int64_t units = 1) {
    while (allowance < units) {
      if (m_exhausted.load(std::memory_order_relaxed)) return false;
      const int64_t before = m_used.fetch_add(m_batch, std::memory_order_relaxed);
      const int64_t granted = std::clamp<int64_t>(m_limit - before, 0, m_batch);
      if (granted == 0) {
        m_exhausted.store(true, std::memory_order_relaxed);
        return false;
      }
      allowance += granted;
    }
    allowance -= units;
    return true;
  }
  bool Exhausted() const { return m_exhausted.load(std::memory_order_relaxed); }
  // Gives back what a worker took and did not use.
  void GiveBack(int64_t allowance) { m_used.fetch_sub(allowance, std::memory_order_relaxed); }

 private:
  int64_t m_limit, m_batch;
  std::atomic<int64_t> m_used{0};
  std::atomic<bool> m_exhausted{false};
};

// The two budgets of a search: its candidate pairs, and its work in units of
// about one test of two boxes, so that no mesh takes much longer than a tidy
// one of as many elements: pairs that the box tests cannot tell apart (a fan
// round one node, thousands of copies) would otherwise cost time in the
// square of their number before the pairs ran out.
struct Budgets {
  Budget pairs, work;
  bool Exhausted() const { return pairs.Exhausted() || work.Exhausted(); }
};

// A worker's allowances of both, given back when it ends.
class Spending {
 public:
  explicit Spending(Budgets& budgets) : m_budgets(budgets) {}
  ~Spending() {
    m_budgets.pairs.GiveBack(m_pairs);
    m_budgets.work.GiveBack(m_work);
  }
  Spending(const Spending&) = delete;
  Spending& operator=(const Spending&) = delete;
  bool Pair() { return m_budgets.pairs.Take(m_pairs) && m_budgets.work.Take(m_work); }
  bool Work(int64_t units) { return m_budgets.work.Take(m_work, units); }

 private:
  Budgets& m_budgets;
  int64_t m_pairs = 0, m_work = 0;
};

// The costs of the tests of two triangles in tests of two boxes: the quick
// look at their shared corners and boxes, and the predicates it leaves the
// pair to (more where these need their exact arithmetic).
constexpr int64_t kQuickLookWork = 8, kTriangleTestWork = 32;

// An element's drawn triangles with area, copied out of the model.
struct GatheredElement {
  SpaceTriangle triangles[2];
  uint8_t usable = 0;  // kFirstTriangle, kSecondTriangle
};

// Whether two elements cross, into `cross`; false when the work ran out first.
bool ElementsCross(const GatheredElement& a, const GatheredElement& b, Spending& spending, bool& cross) {
  cross = false;
  for (int i = 0; i < 2; ++i) {
    if (!(a.usable & (1 << i))) continue;
    for (int j = 0; j < 2; ++j) {
      if (!(b.usable & (1 << j))) continue;
      if (!spending.Work(kQuickLookWork)) return false;
      if (!ketmo::TrianglesMayCross(a.triangles[i], b.triangles[j])) continue;
      if (!spending.Work(kTriangleTestWork)) return false;
      if (ketmo::TrianglesCross(a.triangles[i], b.triangles[j])) {
        cross = true;
        return true;
      }
    }
  }
  return true;
}

// The elements of a run of the ordered list copied out of the model, those
// whose box meets a given box only (the others stay without triangles). The
// model is read once per piece of work, in a loop whose loads do not wait on
// each other, instead of once per pair, where each load of an element spread
// out in memory (a shuffled file) would stall the test that needs it.
class GatheredRun {
 public:
  void Gather(const MeshModel& model, const std::vector<uint8_t>& usable, const std::vector<int32_t>& order,
              const BoxTree& tree, size_t begin, size_t end, const FloatBox& near) {
    m_begin = begin;
    m_elements.assign(end - begin, GatheredElement{});
    for (size_t i = begin; i < end; ++i) {
      FetchAhead(model, order, i, end);
      if (!tree.elementBoxes[i].Meets(near)) continue;
      const int32_t e = order[i];
      GatheredElement& gathered = m_elements[i - begin];
      gathered.usable = usable[size_t(e)];
      for (int which = 0; which < 2; ++which) {
        if (gathered.usable & (1 << which)) gathered.triangles[which] = DrawnTriangle(model, e, which);
      }
    }
  }
  bool Holds(size_t i) const { return i - m_begin < m_elements.size(); }
  const GatheredElement& At(size_t i) const { return m_elements[i - m_begin]; }

 private:
  size_t m_begin = 0;
  std::vector<GatheredElement> m_elements;
};

// A node of the box tree: a level and an index in it.
struct TreeNode {
  size_t level, index;
};

// The candidate pairs of the tree: those of each node's own elements, and
// those between two nodes whose boxes meet, found by descending both at
// once, so that each pair of leaves whose boxes meet is reached exactly once
// and parts of the tree apart from each other are dismissed high up.
class PairSearch {
 public:
  PairSearch(const MeshModel& model, const std::vector<uint8_t>& usable, const std::vector<int32_t>& order,
             const BoxTree& tree, Budgets& budgets, std::vector<uint8_t>& crossing)
      : m_model(model), m_usable(usable), m_order(order), m_tree(tree), m_spending(budgets), m_crossing(crossing) {}

  // A piece of work: a node's own pairs, or the pairs between two nodes.
  bool Piece(TreeNode a, TreeNode b) {
    if (a.level == b.level && a.index == b.index) {
      if (!Gather(m_first, a, m_tree.At(a.level, a.index))) return false;
      m_second = nullptr;
      return Within(a);
    }
    if (!Gather(m_first, a, m_tree.At(b.level, b.index)) || !Gather(m_other, b, m_tree.At(a.level, a.index))) {
      return false;
    }
    m_second = &m_other;
    return Between(a, b);
  }

  // Each returns false when the budget ran out.
  bool Within(TreeNode node) {
    if (node.level == 0) return TestLeaves(node.index, node.index);
    const TreeNode first{node.level - 1, 2 * node.index}, second{node.level - 1, 2 * node.index + 1};
    if (!Within(first)) return false;
    if (second.index >= m_tree.LevelSize(second.level)) return true;
    return Within(second) && Between(first, second);
  }

  bool Between(TreeNode a, TreeNode b) {
    if (!m_spending.Work(1)) return false;
    if (!m_tree.At(a.level, a.index).Meets(m_tree.At(b.level, b.index))) return true;
    if (a.level == 0 && b.level == 0) return TestLeaves(a.index, b.index);
    // The higher node is split (the first one when both are as high).
    if (a.level < b.level) std::swap(a, b);
    const TreeNode first{a.level - 1, 2 * a.index}, second{a.level - 1, 2 * a.index + 1};
    if (!Between(first, b)) return false;
    return second.index >= m_tree.LevelSize(second.level) || Between(second, b);
  }

 private:
  // The pairs of an element of one leaf and an element of the other (of
  // two elements of one leaf when both are the same).
  // The elements under a node, those whose box meets `near`; false when the
  // work ran out first.
  bool Gather(GatheredRun& run, TreeNode node, const FloatBox& near) {
    const size_t begin = (node.index << node.level) * kLeafSize;
    const size_t end = std::min(m_order.size(), ((node.index + 1) << node.level) * kLeafSize);
    if (!m_spending.Work(int64_t(end - begin))) return false;
    run.Gather(m_model, m_usable, m_order, m_tree, begin, end, near);
    return true;
  }

  const GatheredElement& Element(size_t i) const {
    return m_first.Holds(i) || !m_second ? m_first.At(i) : m_second->At(i);
  }

  bool TestLeaves(size_t leaf, size_t other) {
    const size_t begin = leaf * kLeafSize, end = std::min(m_order.size(), begin + kLeafSize);
    const size_t otherBegin = other * kLeafSize, otherEnd = std::min(m_order.size(), otherBegin + kLeafSize);
    const FloatBox& otherBox = m_tree.At(0, other);
    for (size_t i = begin; i < end; ++i) {
      if (other != leaf && !m_tree.elementBoxes[i].Meets(otherBox)) continue;
      for (size_t j = other == leaf ? i + 1 : otherBegin; j < otherEnd; ++j) {
        if (!m_spending.Pair()) return false;
        if (!m_tree.elementBoxes[i].Meets(m_tree.elementBoxes[j])) continue;
        const int32_t a = m_order[i], b = m_order[j];
        if (Marked(a) && Marked(b)) continue;  // nothing left to learn from this pair
        bool cross = false;
        if (!ElementsCross(Element(i), Element(j), m_spending, cross)) return false;
        if (cross) {
          Mark(a);
          Mark(b);
        }
      }
    }
    return true;
  }

  bool Marked(int32_t e) const {
    return std::atomic_ref<uint8_t>(m_crossing[size_t(e)]).load(std::memory_order_relaxed);
  }
  void Mark(int32_t e) { std::atomic_ref<uint8_t>(m_crossing[size_t(e)]).store(1, std::memory_order_relaxed); }

  const MeshModel& m_model;
  const std::vector<uint8_t>& m_usable;
  const std::vector<int32_t>& m_order;
  const BoxTree& m_tree;
  Spending m_spending;
  std::vector<uint8_t>& m_crossing;
  GatheredRun m_first, m_other;
  const GatheredRun* m_second = nullptr;
};

// The tree's work cut into pieces for the cores: below `level` every node's
// own pairs are one piece, and so is every pair of nodes at or below it whose
// boxes meet, reached from the root as PairSearch would reach it. The pieces
// come in the order of that descent, so that a piece finds the elements of
// the one before it still in the cache, and a batch at a time: where all
// boxes meet (a fan round one node) they are far more than the budget lets
// the search test, and the descent to them is work the budget counts.
class TreeWork {
 public:
  struct Piece {
    TreeNode a, b;  // the same node for its own pairs
  };
  TreeWork(const BoxTree& tree, size_t level) : m_tree(tree), m_level(level) {
    const TreeNode root{tree.Levels() - 1, 0};
    m_steps.push_back({root, root});
  }

  // The next pieces, at most `count`; none once the descent has ended or the
  // work has run out.
  std::vector<Piece> Next(size_t count, Spending& spending) {
    std::vector<Piece> pieces;
    while (!m_steps.empty() && pieces.size() < count) {
      Piece step = m_steps.back();
      m_steps.pop_back();
      TreeNode& a = step.a;
      TreeNode& b = step.b;
      if (a.level == b.level && a.index == b.index) {
        // A node's own pairs: its halves', then those between the halves.
        if (a.level <= m_level) {
          pieces.push_back(step);
          continue;
        }
        const TreeNode first{a.level - 1, 2 * a.index}, second{a.level - 1, 2 * a.index + 1};
        if (second.index < m_tree.LevelSize(second.level)) {
          m_steps.push_back({first, second});
          m_steps.push_back({second, second});
        }
        m_steps.push_back({first, first});
        continue;
      }
      // The pairs between two nodes: the higher one is split (the first
      // one when both are as high).
      if (!spending.Work(1)) {
        m_steps.clear();
        break;
      }
      if (!m_tree.At(a.level, a.index).Meets(m_tree.At(b.level, b.index))) continue;
      if (a.level <= m_level && b.level <= m_level) {
        pieces.push_back(step);
        continue;
      }
      if (a.level < b.level) std::swap(a, b);
      const TreeNode first{a.level - 1, 2 * a.index}, second{a.level - 1, 2 * a.index + 1};
      if (second.index < m_tree.LevelSize(second.level)) m_steps.push_back({second, b});
      m_steps.push_back({first, b});
    }
    return pieces;
  }

 private:
  const BoxTree& m_tree;
  size_t m_level;
  std::vector<Piece> m_steps;  // what the descent has still to do, the next last
};

bool Cancelled(const CrossingOptions& options) {
  return options.cancel && options.cancel->load(std::memory_order_relaxed);
}
void MarkStopped(CrossingResult& result) { result.complete = false; }

void Search(const MeshModel& model, const CrossingOptions& options, CrossingResult& result) {
  const size_t count = size_t(std::max(model.elementCount, 0)), pieces = (count + kChunk - 1) / kChunk;
  std::vector<uint8_t> usable(count);
  RunParallel(pieces, [&](size_t piece) {
    for (size_t e = piece * kChunk; e < std::min(count, (piece + 1) * kChunk); ++e) {
      usable[e] = UsableTriangles(model, int32_t(e));
    }
  });
  if (Cancelled(options)) return MarkStopped(result);
  const std::vector<int32_t> order = ElementsAlongCurve(model, usable);
  if (order.empty()) return;
  if (Cancelled(options)) return MarkStopped(result);
  const BoxTree tree = BuildTree(model, order);
  if (Cancelled(options)) return MarkStopped(result);
  std::vector<uint8_t> crossing(count, 0);
  const int64_t elements = int64_t(order.size());
  const int64_t work = std::min(options.workPerElement, INT64_MAX / elements) * elements;
  Budgets budgets{Budget(options.pairBudget), Budget(std::max(options.workFloor, work))};
  // Pieces of about 64 leaves each.
  TreeWork descent(tree, std::min<size_t>(6, tree.Levels() - 1));
  for (;;) {
    std::vector<TreeWork::Piece> pieces;
    {
      Spending spending(budgets);
      pieces = descent.Next(kPiecesPerBatch, spending);
    }
    if (pieces.empty()) break;
    RunParallel(pieces.size(), [&](size_t index) {
      if (budgets.Exhausted() || Cancelled(options)) return;
      PairSearch search(model, usable, order, tree, budgets, crossing);
      search.Piece(pieces[index].a, pieces[index].b);
    });
    if (budgets.Exhausted() || Cancelled(options)) break;
  }
  result.complete = !budgets.Exhausted() && !Cancelled(options);
  result.elements.reserve(size_t(std::count(crossing.begin(), crossing.end(), uint8_t(1))));
  for (size_t e = 0; e < count; ++e) {
    if (crossing[e]) result.elements.push_back(int32_t(e));
  }
  result.count = int64_t(result.elements.size());
}

}  // namespace

int FindCrossingElements(const MeshModel& model, CrossingResult& result, const CrossingOptions& options) {
  result = CrossingResult{};
  try {
    Search(model, options, result);
  } catch (const std::bad_alloc&) {
    result = CrossingResult{};
    return ReportOutOfMemory();
  }
  return 0;
}
