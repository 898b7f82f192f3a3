#pragma once

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

// The check of a mesh for what a user would flip, delete or close. It reads
// the model and never changes it.
//
// - Positions: corners with exactly equal coordinates are one position.
// - An edge: two positions joined by an element's side (a quadrilateral has
//   its four sides, not its diagonal); a side whose two corners share a
//   position is no edge.
// - Open edge: one side on it. Non-manifold edge: three or more. Inconsistent
//   edge: two sides that run along it the same way (one element faces the
//   other way).
// - Degenerate element: two corners at one position, or no area. Duplicate
//   element: the same positions (as a multiset) as an earlier element.
// - Crossing elements: elements that meet another anywhere other than at the
//   corners and sides they share (mesh/crossing_elements.h), found when asked.
// - Shells: groups of elements joined through edges.
// - Area: the drawn triangles' (a quadrilateral as c0 c1 c2 plus c0 c2 c3).
//   Volume: the signed volume they enclose, meaningful when the mesh is closed.

// One side of an element: from corner `corner` to the next corner.
struct MeshSide {
  int32_t element;
  int32_t corner;
};

struct MeshCheckResult {
  int32_t nodes = 0;
  int32_t elements = 0;
  int32_t triangles = 0;
  int32_t quadrilaterals = 0;
  int64_t positions = 0;  // of the nodes that elements use
  int64_t edges = 0;
  int64_t openEdges = 0;
  int64_t nonManifoldEdges = 0;
  int64_t inconsistentEdges = 0;
  int64_t degenerateElements = 0;
  int64_t duplicateElements = 0;
  int64_t shells = 0;
  double area = 0;
  double volume = 0;  // read it only when `closed`
  // No open, non-manifold or inconsistent edge.
  bool closed = false;
  // Crossing elements: when the search was stopped by its budget, at least so
  // many (`crossingComplete` false). None when the search was not asked for.
  int64_t crossingElements = 0;
  bool crossingComplete = true;

  // Where the defects lie: for each defective edge the first side on it (in
  // element order), and the defective elements in ascending order.
  std::vector<MeshSide> openSides;
  std::vector<MeshSide> nonManifoldSides;
  std::vector<MeshSide> inconsistentSides;
  std::vector<int32_t> degenerate;
  std::vector<int32_t> duplicates;
  std::vector<int32_t> crossing;

  // Closed and consistent, with no degenerate, duplicate or crossing element;
  // a mesh without elements is nothing to print or show, so never sound.
  bool Sound() const {
    return elements > 0 && closed && degenerateElements == 0 && duplicateElements == 0 && crossingElements == 0;
  }
};

struct MeshCheckOptions {
  // The search for crossing elements takes longer than the rest of the
  // check together; a clean-up, which needs only the degenerate and
  // duplicate elements, goes without it.
  bool crossingElements = true;
  int64_t crossingPairBudget = 200000000;  // candidate pairs tested at most
};

// Checks the model (its bounds need not be set). 0 on success; 1 when memory
// ran out, after raising the out-of-memory message.
int CheckMesh(const MeshModel& model, MeshCheckResult& result, const MeshCheckOptions& options = {});

// The elements whose corners to reverse (FlipCorners) so that every shell
// is consistently oriented, in ascending order: a walk from each shell's first
// element across its edges of two sides decides each element's orientation; a
// closed shell then faces outward (positive volume), an open one keeps the
// orientation of its larger part. Where no consistent orientation exists (a
// Moebius band, non-manifold edges) the walk's result stands.
// The walk runs over the mesh as the clean-up leaves it: without degenerate
// elements, and with each set of duplicates as its first element. Every other
// duplicate then faces as its first does (one whose corners go round in
// another order, or whose first is degenerate, stays as it is); degenerate
// elements stay as they are. So orienting, then cleaning up, gives the mesh
// that cleaning up, then orienting, gives. 0 on success, 1 when memory ran
// out (after the message).
int ElementsToOrient(const MeshModel& model, std::vector<int32_t>& flips);

// The elements a clean-up removes: every degenerate element and every
// duplicate (the first of each set of duplicates stays), in ascending order.
std::vector<int32_t> DegenerateAndDuplicateElements(const MeshCheckResult& result);
