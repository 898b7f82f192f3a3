#pragma once

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

// Builds a mesh from nodes and elements (three or four corners each).
inline MeshModel MakeMesh(const std::vector<MeshNode>& nodes, const std::vector<std::vector<int32_t>>& elements) {
  MeshModel model;
  AllocateMesh(model, int32_t(nodes.size()), int32_t(elements.size()));
  for (size_t i = 0; i < nodes.size(); ++i) model.nodes[i] = nodes[i];
  for (size_t e = 0; e < elements.size(); ++e) {
    MeshElement& element = model.elements[e];
    element.cornerCount = int32_t(elements[e].size());
    for (size_t c = 0; c < elements[e].size(); ++c) element.indices[c] = elements[e][c];
  }
  model.nodeCount = int32_t(nodes.size());
  model.elementCount = int32_t(elements.size());
  return model;
}

// The unit square in the plane z = 0 as one quadrilateral, its corners
// counter-clockwise as seen from the viewer: with the initial camera it is
// drawn 350 pixels wide in the middle of the view.
inline MeshModel FrontSquare() { return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}); }

// A flag facing the viewer: a quadrilateral along the bottom and a triangle
// standing on its left half. It looks different turned over either axis, so
// a picture handed on upside down or mirrored shows.
inline MeshModel FrontFlag() {
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 0.5, 0}, {0, 0.5, 0}, {0.5, 0.5, 0}, {0, 1, 0}},
                  {{0, 1, 2, 3}, {3, 4, 5}});
}
