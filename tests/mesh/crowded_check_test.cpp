// The mesh check on meshes crowded round one position or along one edge
// (fans of slivers, pages round a spine, many copies of one element), where
// it looks up edges and copies by other means than on an ordinary mesh:
// its counts against the definitions, counted the plain way, in the
// caller's order and shuffled, with shared nodes and as STL stores them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/mesh_check.h"
#include "mesh/mesh_test_support.h"
#include "support/check_meshes.h"
#include "support/mesh_fixtures.h"

namespace {

using check_meshes_detail::Elements;
using check_meshes_detail::Nodes;
using Element = std::vector<int32_t>;

constexpr double kPi = 3.14159265358979323846;

MeshNode OnCircle(double angle, double z = 0) { return {std::cos(angle), std::sin(angle), z}; }

// Node 0 in the middle, joined to successive nodes of a loop that winds
// round it `turns` times (1: a disc of slivers; more: overlapping triangles).
MeshModel Fan(int count, double step) {
  std::vector<MeshNode> nodes{{0, 0, 0}};
  std::vector<Element> elements;
  for (int k = 0; k <= count; ++k) nodes.push_back(OnCircle(step * k));
  for (int k = 0; k < count; ++k) elements.push_back({0, k + 1, k + 2});
  return MakeMesh(nodes, elements);
}

// Pages round the spine from node 0 to node 1, half of them turned, with a
// copy of every fifth (turned or not) and quadrilateral pages among them.
MeshModel Pages(int count) {
  std::vector<MeshNode> nodes{{0, 0, 0}, {0, 0, 1}};
  std::vector<Element> elements;
  for (int k = 0; k < count; ++k) {
    const int32_t page = int32_t(nodes.size());
    nodes.push_back(OnCircle(2 * kPi * k / count, 0.5));
    elements.push_back(k % 2 ? Element{0, 1, page} : Element{1, 0, page});
    if (k % 5 == 0) elements.push_back(k % 10 ? Element{page, 1, 0} : Element{1, page, 0});
    if (k % 7 == 0) {
      nodes.push_back(OnCircle(2 * kPi * k / count, 0.8));
      elements.push_back({0, 1, page + 1, page});
    }
  }
  return MakeMesh(nodes, elements);
}

// One triangle, one quadrilateral and one triangle with two corners at one
// node, each many times with its corners in every order it can have.
MeshModel Copies(int count) {
  const std::vector<Element> shapes = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0},    {3, 4, 5, 6}, {6, 5, 4, 3},
                                       {3, 5, 4, 6}, {4, 3, 6, 5}, {7, 7, 8}, {7, 8, 7},    {8, 7, 7}};
  std::vector<Element> elements;
  for (int k = 0; k < count; ++k) elements.push_back(shapes[size_t(k * 7) % shapes.size()]);
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {5, 5, 5}, {6, 5, 5}},
                  elements);
}

// A sliver fan with copies of its slivers and of the pages of a book standing
// on its middle, all in one mesh.
MeshModel Mixed() {
  MeshModel fan = Fan(80, 2 * kPi / 80), pages = Pages(40), copies = Copies(60);
  std::vector<MeshNode> nodes;
  std::vector<Element> elements;
  for (const MeshModel* part : {&fan, &pages, &copies}) {
    const int32_t offset = int32_t(nodes.size());
    for (const MeshNode& node : Nodes(*part)) nodes.push_back(node);
    for (Element element : Elements(*part)) {
      for (int32_t& corner : element) corner += offset;
      elements.push_back(element);
    }
  }
  for (int k = 0; k < 80; k += 3) elements.push_back(Elements(fan)[size_t(k)]);
  FreeMesh(fan);
  FreeMesh(pages);
  FreeMesh(copies);
  return MakeMesh(nodes, elements);
}

// The same elements in another order.
MeshModel Shuffled(const MeshModel& model, unsigned seed) {
  std::vector<Element> elements = Elements(model);
  std::mt19937 random(seed);
  std::shuffle(elements.begin(), elements.end(), random);
  return MakeMesh(Nodes(model), elements);
}

struct Counts {
  int64_t positions = 0, edges = 0, open = 0, nonManifold = 0, inconsistent = 0, shells = 0;
  std::vector<int32_t> duplicates;
};

// The definitions, pair by pair: a position is a place where corners lie; an
// edge joins two positions along sides; a duplicate has the corner count and
// the positions of an earlier element; shells are elements joined by edges.
Counts CountPlainly(const MeshModel& model) {
  Counts counts;
  std::map<std::tuple<double, double, double>, int32_t> positions;
  auto position = [&](int32_t node) {
    const MeshNode& p = model.nodes[node];
    return positions.emplace(std::make_tuple(p.x, p.y, p.z), int32_t(positions.size())).first->second;
  };
  std::vector<std::vector<int32_t>> corners(size_t(model.elementCount)), sets(size_t(model.elementCount));
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    for (int32_t k = 0; k < element.cornerCount; ++k) corners[size_t(e)].push_back(position(element.indices[k]));
    sets[size_t(e)] = corners[size_t(e)];
    std::sort(sets[size_t(e)].begin(), sets[size_t(e)].end());
    for (int32_t f = 0; f < e; ++f) {
      if (sets[size_t(f)] == sets[size_t(e)]) {
        counts.duplicates.push_back(e);
        break;
      }
    }
  }
  counts.positions = int64_t(positions.size());
  // Per edge (its two positions, the lower first): the sides running each way, and their elements.
  std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<bool, int32_t>>> edges;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const std::vector<int32_t>& c = corners[size_t(e)];
    for (size_t k = 0; k < c.size(); ++k) {
      const int32_t from = c[k], to = c[(k + 1) % c.size()];
      if (from != to) edges[{std::min(from, to), std::max(from, to)}].push_back({from < to, e});
    }
  }
  std::vector<int32_t> shell(size_t(model.elementCount));
  std::iota(shell.begin(), shell.end(), 0);
  auto root = [&](int32_t e) {
    while (shell[size_t(e)] != e) e = shell[size_t(e)];
    return e;
  };
  for (const auto& [ends, sides] : edges) {
    ++counts.edges;
    counts.open += sides.size() == 1;
    counts.nonManifold += sides.size() >= 3;
    counts.inconsistent += sides.size() == 2 && sides[0].first == sides[1].first;
    for (const auto& side : sides) shell[size_t(root(side.second))] = root(sides[0].second);
  }
  for (int32_t e = 0; e < model.elementCount; ++e) counts.shells += root(e) == e;
  return counts;
}

TEST(CrowdedMeshCheck, CountsWhatTheDefinitionsCount) {
  const struct {
    std::string name;
    MeshModel (*make)();
  } cases[] = {
      {"disc of slivers", [] { return Fan(200, 2 * kPi / 200); }},
      {"overlapping fan", [] { return Fan(200, 2.4); }},
      {"pages round a spine", [] { return Pages(100); }},
      {"copies in every order", [] { return Copies(300); }},
      {"all in one", Mixed},
  };
  for (const auto& c : cases) {
    ScopedModel made{c.make()};
    ScopedModel soup{Soup(c.make())};
    for (const bool stl : {false, true}) {
      for (const unsigned seed : {0u, 1u, 2u}) {
        const MeshModel& base = stl ? soup.model : made.model;
        ScopedModel model{seed == 0 ? MakeMesh(Nodes(base), Elements(base)) : Shuffled(base, seed)};
        const std::string name = c.name + (stl ? ", nodes per element" : "") + ", order " + std::to_string(seed);
        const Counts plain = CountPlainly(model.model);
        MeshCheckResult result;
        MeshCheckOptions options;
        options.crossingElements = false;
        ASSERT_EQ(CheckMesh(model.model, result, options), 0) << name;
        EXPECT_EQ(result.positions, plain.positions) << name;
        EXPECT_EQ(result.edges, plain.edges) << name;
        EXPECT_EQ(result.openEdges, plain.open) << name;
        EXPECT_EQ(result.nonManifoldEdges, plain.nonManifold) << name;
        EXPECT_EQ(result.inconsistentEdges, plain.inconsistent) << name;
        EXPECT_EQ(result.shells, plain.shells) << name;
        EXPECT_EQ(result.duplicates, plain.duplicates) << name;
      }
    }
  }
}

}  // namespace
