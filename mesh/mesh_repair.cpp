#include "mesh/mesh_repair.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

#include "mesh/compact_mesh.h"
#include "mesh/mesh_check.h"

namespace {

// Keeps the elements not listed (ascending), in their order.
void RemoveListed(MeshModel& model, const std::vector<int32_t>& listed) {
  size_t next = 0;
  int32_t kept = 0;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    if (next < listed.size() && listed[next] == e) {
      ++next;
    } else {
      model.elements[kept++] = model.elements[e];
    }
  }
  model.elementCount = kept;
}

int CleanUp(MeshModel& model, MeshCheckResult& check, MeshRepairReport& report) {
  MeshCheckOptions options;
  options.crossingElements = false;
  if (CheckMesh(model, check, options) != 0) return 1;
  const std::vector<int32_t> removed = DegenerateAndDuplicateElements(check);
  // An element both degenerate and a duplicate counts as degenerate.
  report.degenerateRemoved = int64_t(check.degenerate.size());
  report.duplicatesRemoved = int64_t(removed.size()) - report.degenerateRemoved;
  RemoveListed(model, removed);
  return 0;
}

// Turns the elements the orientation names; `turned` keeps, for the elements
// the file brought, whether they now face the other way from how they came.
int Orient(MeshModel& model, std::vector<uint8_t>& turned) {
  std::vector<int32_t> flips;
  if (ElementsToOrient(model, flips) != 0) return 1;
  for (const int32_t e : flips) {
    FlipCorners(model.elements[e]);
    if (size_t(e) < turned.size()) turned[size_t(e)] ^= 1;
  }
  return 0;
}

int Fill(MeshModel& model, const HoleFillOptions& options, MeshRepairReport& report) {
  if (FillHoles(model, options, report.holes) != 0) return 1;
  const std::vector<MeshElement>& added = report.holes.triangles;
  const int64_t count = int64_t(model.elementCount) + int64_t(added.size());
  if (count > INT32_MAX) return ReportOutOfMemory();
  if (ReserveElements(model, int32_t(count)) != 0) return 1;
  std::copy(added.begin(), added.end(), model.elements + model.elementCount);
  model.elementCount = int32_t(count);
  return 0;
}

}  // namespace

int RepairMesh(MeshModel& model, const HoleFillOptions& options, MeshRepairReport& report) {
  report = MeshRepairReport{};
  try {
    // Every step below welds the corners again and walks the elements'
    // neighbourhoods: on shared nodes in a spatial order both are quick.
    MeshCheckResult check;
    if (ketmo::CompactMesh(model) != 0 || CleanUp(model, check, report) != 0) return 1;
    std::vector<uint8_t> turned(size_t(model.elementCount), 0);
    // An open shell's outward side is unknown until its holes are closed: the
    // first orientation makes each shell consistent, so that every hole's rim
    // runs one way round, the second turns the shells the filling closed
    // inside out. Where every edge had at most two sides, running opposite
    // ways, and the clean-up removed nothing, the shells are consistent
    // already and the first could only turn whole closed shells, which the
    // second does as well.
    const bool consistent = check.inconsistentSides.empty() && check.nonManifoldSides.empty() &&
                            report.degenerateRemoved + report.duplicatesRemoved == 0;
    if ((!consistent && Orient(model, turned) != 0) || Fill(model, options, report) != 0 ||
        Orient(model, turned) != 0) {
      return 1;
    }
    report.flipped = int64_t(std::count(turned.begin(), turned.end(), uint8_t{1}));
  } catch (const std::bad_alloc&) {
    return ReportOutOfMemory();
  }
  return 0;
}
