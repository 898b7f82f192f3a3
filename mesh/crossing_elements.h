#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

// The search for elements that cross each other. Two elements cross when they
// meet anywhere other than at the corners and sides they share; corners are
// shared by position (exactly equal coordinates), not by node, so that STL's
// three nodes per facet are no different from shared nodes. A quadrilateral is
// its two drawn triangles (c0 c1 c2 and c0 c2 c3), which never count against
// each other. So:
// - neighbours touching only along a shared side or at shared corners do not
//   cross, nor do two cubes meeting at an edge whose corners are shared;
// - a corner lying inside another element or on its side without being one of
//   its corners does cross it (the touch is not at a shared position);
// - coplanar elements that overlap cross, among them two elements sharing a
//   side and folded onto each other, and the faces of two cubes placed face to
//   face whose drawn triangles differ; two triangles at the same three places
//   are a duplicate, which the check counts as such, not as a crossing;
// - elements without area and elements with a coordinate that is not finite
//   (or a corner that is no node) are left out: they never cross.
// Every decision uses exact predicates, so rounding never turns a touch into a
// crossing or the reverse.

struct CrossingOptions {
  int64_t pairBudget = 200000000;  // candidate pairs tested at most; beyond it the search stops, incomplete
  // The work at most, in units of about one test of two boxes (a look at two
  // triangles' shared corners counts as 8, a test of two triangles by the
  // predicates as 32 more): workPerElement for each element with area, and
  // never less than workFloor (a tenth of a second or so); beyond it the
  // search stops, incomplete. So a mesh whose candidate pairs grow as the
  // square of its elements (a fan of slivers round one node, thousands of
  // copies of one triangle) takes at most a few times as long as a tidy mesh
  // of as many elements, whose search does about 200 units per element.
  int64_t workPerElement = 1000;
  int64_t workFloor = 20000000;
  // Polled between pieces of the work: once it holds true the search stops
  // soon, incomplete, with a partial result for the caller to drop.
  const std::atomic<bool>* cancel = nullptr;
};

struct CrossingResult {
  int64_t count = 0;              // elements found crossing another (each counted once)
  bool complete = true;           // false when a budget stopped the search: "at least count"
  std::vector<int32_t> elements;  // the crossing elements, ascending
};

// 0 on success; 1 when memory ran out (after ReportOutOfMemory()). Never changes the model.
// The candidate pairs are those whose bounding boxes meet in a tree of boxes
// over the elements sorted along a space-filling curve; it takes about 36
// bytes per element. When the candidates come within a fraction of a percent of
// a budget the search may stop as incomplete although few pairs were left.
int FindCrossingElements(const MeshModel& model, CrossingResult& result, const CrossingOptions& options = {});
