#pragma once

// Meshes whose defects are known, for the mesh check: cubes whole and
// damaged, shapes no orientation suits, an open sheet and a sphere.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "mesh/mesh_model.h"
#include "support/mesh_fixtures.h"

namespace check_meshes_detail {

inline std::vector<MeshNode> Nodes(const MeshModel& model) { return {model.nodes, model.nodes + model.nodeCount}; }

inline std::vector<std::vector<int32_t>> Elements(const MeshModel& model) {
  std::vector<std::vector<int32_t>> elements;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    elements.emplace_back(element.indices, element.indices + element.cornerCount);
  }
  return elements;
}

// The unit cube's corners: node x + 2y + 4z; its faces seen from outside
// counter-clockwise: z = 0, z = 1, x = 1, y = 1, x = 0, y = 0.
inline std::vector<MeshNode> CubeCorners(double dx = 0, double dy = 0) {
  std::vector<MeshNode> corners;
  for (int i = 0; i < 8; ++i) corners.push_back({(i & 1) + dx, ((i >> 1) & 1) + dy, double((i >> 2) & 1)});
  return corners;
}
inline const std::vector<std::vector<int32_t>> kCubeFaces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {1, 3, 7, 5},
                                                             {2, 6, 7, 3}, {0, 4, 6, 2}, {0, 1, 5, 4}};

}  // namespace check_meshes_detail

inline MeshModel QuadrilateralCube() {
  return MakeMesh(check_meshes_detail::CubeCorners(), check_meshes_detail::kCubeFaces);
}

// Each face as two triangles (a b c, a c d); facets 4 and 5 make the face x = 1.
inline MeshModel TriangleCube() {
  std::vector<std::vector<int32_t>> facets;
  for (const auto& f : check_meshes_detail::kCubeFaces) {
    facets.push_back({f[0], f[1], f[2]});
    facets.push_back({f[0], f[2], f[3]});
  }
  return MakeMesh(check_meshes_detail::CubeCorners(), facets);
}

// The model with nodes of every element's own, as STL stores them; the model is freed.
inline MeshModel Soup(MeshModel model) {
  std::vector<MeshNode> nodes;
  std::vector<std::vector<int32_t>> elements;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    std::vector<int32_t> element;
    for (int32_t k = 0; k < model.elements[e].cornerCount; ++k) {
      element.push_back(int32_t(nodes.size()));
      nodes.push_back(model.nodes[model.elements[e].indices[k]]);
    }
    elements.push_back(element);
  }
  FreeMesh(model);
  return MakeMesh(nodes, elements);
}

inline MeshModel FlippedElements(MeshModel model, std::initializer_list<int32_t> elements) {
  for (int32_t e : elements) FlipCorners(model.elements[e]);
  return model;
}

inline MeshModel WithoutElement(MeshModel model, int32_t element) {
  auto elements = check_meshes_detail::Elements(model);
  elements.erase(elements.begin() + element);
  MeshModel result = MakeMesh(check_meshes_detail::Nodes(model), elements);
  FreeMesh(model);
  return result;
}

// A copy of the element at the end.
inline MeshModel WithDuplicate(MeshModel model, int32_t element) {
  auto elements = check_meshes_detail::Elements(model);
  elements.push_back(elements[size_t(element)]);
  MeshModel result = MakeMesh(check_meshes_detail::Nodes(model), elements);
  FreeMesh(model);
  return result;
}

// One more element at the end, on the model's nodes.
inline MeshModel WithElement(MeshModel model, const std::vector<int32_t>& corners) {
  auto elements = check_meshes_detail::Elements(model);
  elements.push_back(corners);
  MeshModel result = MakeMesh(check_meshes_detail::Nodes(model), elements);
  FreeMesh(model);
  return result;
}

// The model with the triangles (a hole filling's patch) appended; the model
// stays as it is.
inline MeshModel WithTriangles(const MeshModel& model, const std::vector<MeshElement>& triangles) {
  auto elements = check_meshes_detail::Elements(model);
  for (const MeshElement& t : triangles) elements.push_back({t.indices[0], t.indices[1], t.indices[2]});
  return MakeMesh(check_meshes_detail::Nodes(model), elements);
}

// A facet of three corners on one line, apart from the rest, at the end.
inline MeshModel WithZeroAreaFacet(MeshModel model) {
  auto nodes = check_meshes_detail::Nodes(model);
  auto elements = check_meshes_detail::Elements(model);
  const int32_t at = int32_t(nodes.size());
  nodes.insert(nodes.end(), {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}});
  elements.push_back({at, at + 1, at + 2});
  MeshModel result = MakeMesh(nodes, elements);
  FreeMesh(model);
  return result;
}

// A facet whose first two corners are two nodes at one place, apart from the rest.
inline MeshModel WithCollapsedFacet(MeshModel model) {
  auto nodes = check_meshes_detail::Nodes(model);
  auto elements = check_meshes_detail::Elements(model);
  const int32_t at = int32_t(nodes.size());
  nodes.insert(nodes.end(), {{5, 0, 0}, {5, 0, 0}, {6, 1, 0}});
  elements.push_back({at, at + 1, at + 2});
  MeshModel result = MakeMesh(nodes, elements);
  FreeMesh(model);
  return result;
}

// Two cubes of quadrilaterals, the second moved by (1, 1, 0): they share the
// edge from (1, 1, 0) to (1, 1, 1).
inline MeshModel CubesSharingAnEdge() {
  auto nodes = check_meshes_detail::CubeCorners();
  const auto second = check_meshes_detail::CubeCorners(1, 1);
  nodes.insert(nodes.end(), second.begin(), second.end());
  auto faces = check_meshes_detail::kCubeFaces;
  for (auto face : check_meshes_detail::kCubeFaces) {
    for (int32_t& corner : face) corner += 8;
    faces.push_back(face);
  }
  return MakeMesh(nodes, faces);
}

// The unit cube of quadrilaterals and a copy moved by half its size on every
// axis: each cube's three faces inside the other (x, y and z = 1 of the first,
// x, y and z = 0.5 of the second) cross; the six cross no matter which one of
// them is taken away.
inline MeshModel TwoCubesPushedTogether() {
  MeshModel first = QuadrilateralCube();
  std::vector<MeshNode> nodes(first.nodes, first.nodes + first.nodeCount);
  std::vector<std::vector<int32_t>> elements;
  for (int32_t e = 0; e < first.elementCount; ++e) {
    elements.emplace_back(first.elements[e].indices, first.elements[e].indices + 4);
  }
  for (int32_t e = 0; e < first.elementCount; ++e) {
    std::vector<int32_t> moved(first.elements[e].indices, first.elements[e].indices + 4);
    for (int32_t& corner : moved) corner += first.nodeCount;
    elements.push_back(moved);
  }
  for (int32_t n = 0; n < first.nodeCount; ++n) {
    const MeshNode& p = first.nodes[n];
    nodes.push_back({p.x + 0.5, p.y + 0.5, p.z + 0.5});
  }
  FreeMesh(first);
  return MakeMesh(nodes, elements);
}

// A band of six quadrilaterals with a half twist: its two rims are one.
inline MeshModel MoebiusBand() {
  std::vector<MeshNode> nodes;
  for (int i = 0; i < 6; ++i) {
    const double t = 2 * M_PI * i / 6;
    for (const double side : {-0.5, 0.5}) {
      const double r = 2 + side * std::cos(t / 2);
      nodes.push_back({r * std::cos(t), r * std::sin(t), side * std::sin(t / 2)});
    }
  }
  // Node 2i is the rim's inner point at step i, 2i + 1 the outer one; past
  // the last step the twist swaps them.
  std::vector<std::vector<int32_t>> quads;
  for (int i = 0; i < 5; ++i) quads.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
  quads.push_back({10, 1, 0, 11});
  return MakeMesh(nodes, quads);
}

// nx x ny unit squares in the plane z = 0, facing +z.
inline MeshModel Sheet(int nx, int ny) {
  std::vector<MeshNode> nodes;
  for (int y = 0; y <= ny; ++y) {
    for (int x = 0; x <= nx; ++x) nodes.push_back({double(x), double(y), 0});
  }
  std::vector<std::vector<int32_t>> quads;
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      const int32_t a = y * (nx + 1) + x;
      quads.push_back({a, a + 1, a + nx + 2, a + nx + 1});
    }
  }
  return MakeMesh(nodes, quads);
}

// A sphere of triangles facing outward: `around` steps of longitude, `down`
// bands of latitude, one node per place.
inline MeshModel Sphere(double radius, int around, int down, MeshNode centre) {
  auto at = [&](int j, int i) {
    const double phi = M_PI * j / down, theta = 2 * M_PI * (i % around) / around;
    return MeshNode{centre.x + radius * std::sin(phi) * std::cos(theta),
                    centre.y + radius * std::sin(phi) * std::sin(theta), centre.z + radius * std::cos(phi)};
  };
  std::vector<MeshNode> nodes{at(0, 0)};
  for (int j = 1; j < down; ++j) {
    for (int i = 0; i < around; ++i) nodes.push_back(at(j, i));
  }
  nodes.push_back(at(down, 0));
  const int32_t south = int32_t(nodes.size()) - 1;
  auto node = [&](int j, int i) -> int32_t {
    if (j == 0) return 0;
    if (j == down) return south;
    return 1 + (j - 1) * around + i % around;
  };
  std::vector<std::vector<int32_t>> facets;
  for (int j = 0; j < down; ++j) {
    for (int i = 0; i < around; ++i) {
      if (j != down - 1) facets.push_back({node(j, i), node(j + 1, i), node(j + 1, i + 1)});
      if (j != 0) facets.push_back({node(j, i), node(j + 1, i + 1), node(j, i + 1)});
    }
  }
  return MakeMesh(nodes, facets);
}
