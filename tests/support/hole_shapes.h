#pragma once

// Holes whose shape is hard to close soundly: a lone element (or two) in a
// hole, touching the rest only at its corners, and a flat rim with three
// corners on one line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "mesh/mesh_model.h"

struct HoleShape {
  std::vector<MeshNode> nodes;
  std::vector<std::vector<int32_t>> elements;
};

// The box [0, n]^2 x [0, 1] on shared nodes, facing outward: its top and
// bottom cut into unit squares (each as two triangles, or whole), its sides
// one quadrilateral per unit.
inline HoleShape GridBox(int n, bool quadrilaterals) {
  HoleShape box;
  auto node = [n](int x, int y, int z) { return int32_t((z * (n + 1) + y) * (n + 1) + x); };
  for (int z = 0; z < 2; ++z) {
    for (int y = 0; y <= n; ++y) {
      for (int x = 0; x <= n; ++x) box.nodes.push_back({double(x), double(y), double(z)});
    }
  }
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const int32_t a = node(x, y, 1), b = node(x + 1, y, 1), c = node(x + 1, y + 1, 1), d = node(x, y + 1, 1);
      const int32_t e = node(x, y, 0), f = node(x + 1, y, 0), g = node(x + 1, y + 1, 0), h = node(x, y + 1, 0);
      if (quadrilaterals) {
        box.elements.push_back({a, b, c, d});
        box.elements.push_back({e, h, g, f});
      } else {
        box.elements.insert(box.elements.end(), {{a, b, c}, {a, c, d}, {e, g, f}, {e, h, g}});
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    box.elements.push_back({node(i, 0, 0), node(i + 1, 0, 0), node(i + 1, 0, 1), node(i, 0, 1)});
    box.elements.push_back({node(i + 1, n, 0), node(i, n, 0), node(i, n, 1), node(i + 1, n, 1)});
    box.elements.push_back({node(0, i + 1, 0), node(0, i, 0), node(0, i, 1), node(0, i + 1, 1)});
    box.elements.push_back({node(n, i, 0), node(n, i + 1, 0), node(n, i + 1, 1), node(n, i, 1)});
  }
  return box;
}

// The element of the shape whose corners are at exactly these places (on the top, z = 1).
inline size_t ElementAt(const HoleShape& shape, std::vector<std::pair<int, int>> corners) {
  for (size_t e = 0; e < shape.elements.size(); ++e) {
    std::vector<std::pair<int, int>> places;
    for (const int32_t c : shape.elements[e]) {
      const MeshNode& p = shape.nodes[size_t(c)];
      if (p.z == 1) places.push_back({int(p.x), int(p.y)});
    }
    if (places.size() != shape.elements[e].size()) continue;
    std::sort(places.begin(), places.end());
    std::sort(corners.begin(), corners.end());
    if (places == corners) return e;
  }
  std::abort();  // the fixture names an element the box does not have
}

// The shape without the elements beside the lone ones (along an edge): the
// lone ones then touch the rest at their corners only. Turned over when `turned`.
inline HoleShape Isolated(HoleShape shape, const std::vector<size_t>& lone, bool turned) {
  auto edgeOf = [](int32_t a, int32_t b) { return std::pair{std::min(a, b), std::max(a, b)}; };
  std::set<std::pair<int32_t, int32_t>> edges;
  for (const size_t e : lone) {
    const auto& element = shape.elements[e];
    for (size_t k = 0; k < element.size(); ++k) edges.insert(edgeOf(element[k], element[(k + 1) % element.size()]));
    if (turned) std::reverse(shape.elements[e].begin(), shape.elements[e].end());
  }
  std::vector<std::vector<int32_t>> kept;
  for (size_t e = 0; e < shape.elements.size(); ++e) {
    const auto& element = shape.elements[e];
    bool beside = false;
    for (size_t k = 0; k < element.size(); ++k)
      beside = beside || edges.count(edgeOf(element[k], element[(k + 1) % element.size()]));
    if (std::find(lone.begin(), lone.end(), e) != lone.end() || !beside) kept.push_back(element);
  }
  shape.elements = kept;
  return shape;
}

inline HoleShape LoneElements(bool quadrilaterals, const std::vector<std::vector<std::pair<int, int>>>& lone,
                              bool turned) {
  const HoleShape box = GridBox(6, quadrilaterals);
  std::vector<size_t> which;
  for (const auto& corners : lone) which.push_back(ElementAt(box, corners));
  return Isolated(box, which, turned);
}

// A pyramid of nine triangles round an open base in a slanted plane, whose
// rim has a corner exactly on the straight side between two others: the
// triangle of those three has no area.
inline HoleShape Pyramid() {
  const std::pair<int, int> base[] = {{21, 2},    {11, 18},  {-2, 21}, {-16, 13}, {-21, -2},
                                      {-15, -15}, {-7, -18}, {1, -21}, {16, -14}};
  HoleShape pyramid;
  for (const auto& [u, v] : base) pyramid.nodes.push_back({3.0 * u + v, u - 2.0 * v, 2.0 * u + v});
  pyramid.nodes.push_back({40, -50, 90});
  for (int32_t i = 0; i < 9; ++i) pyramid.elements.push_back({(i + 1) % 9, i, 9});
  return pyramid;
}
