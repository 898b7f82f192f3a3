// The commands that repair the mesh as a whole: orienting the elements alike,
// removing the degenerate and duplicate ones and filling the holes, each one
// step of the history.
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "mesh/hole_filling.h"
#include "mesh/mesh_check.h"
#include "platform/desktop_services.h"
#include "res/strings.h"
#include "view/ketmo_view.h"

// ElementsToOrient puts the elements to turn into step.indices, and that one list drives both the
// flip and the history. If it fails or finds nothing to turn, the mesh and the history stay as
// they were and the stopped search resumes.
void CKetmoView::OnOrientElements() {
  if (m_model.elementCount <= 0) return;
  // Stopped before the walk, which then has the cores to itself.
  StopCrossingSearch();
  EditHistory::Step step = EditHistory::Step::One(EditHistory::Step::FlipMany, 0, {});
  if (ElementsToOrient(m_model, step.indices) != 0 || step.indices.empty()) {
    ResumeCrossingSearch();
    return;
  }
  FlipElements(m_model, step.indices);
  // Recorded last, because the move gives the index list away and FlipElements still needs it.
  m_history.Record(std::move(step));
  ShowEditedMesh();
}

// Checks the mesh, gathers the elements to remove, removes them as one step and reports the
// counts. Each exit before RemoveElements leaves the mesh unchanged and resumes the search.
void CKetmoView::OnRemoveDegenerate() {
  if (m_model.elementCount <= 0) return;
  StopCrossingSearch();
  MeshCheckResult result;
  MeshCheckOptions options;
  options.crossingElements = false;  // the clean-up needs only the degenerate and duplicate elements
  if (CheckMesh(m_model, result, options) != 0) {
    ResumeCrossingSearch();
    return;
  }
  EditHistory::Step step = EditHistory::Step::One(EditHistory::Step::DeleteMany, 0, {});
  try {
    step.indices = DegenerateAndDuplicateElements(result);
    // Room for the removed elements is taken while nothing has changed yet, so running out of
    // memory here ends the command with the mesh intact.
    step.elements.reserve(step.indices.size());
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    ResumeCrossingSearch();
    return;
  }
  if (step.indices.empty()) {
    ResumeCrossingSearch();
    ketmo::Desktop().ShowMessage(this, ketmo::text::kNothingToRemove, ketmo::MessageIcon::Information,
                                 ketmo::MessageButtons::Ok);
    return;
  }
  // An element both degenerate and a duplicate counts as degenerate.
  const int degenerate = int(result.degenerate.size());
  // With 3 degenerate elements and 5 indices, the message reports 3 and 2. Counted before the step
  // is moved into the history.
  const int duplicates = int(step.indices.size()) - degenerate;
  RemoveElements(m_model, step.indices, &step.elements);
  m_history.Record(std::move(step));
  ShowEditedMesh();
  char text[256];
  std::snprintf(text, sizeof text, ketmo::text::kRemovedFormat, degenerate, duplicates);
  ketmo::Desktop().ShowMessage(this, text, ketmo::MessageIcon::Information, ketmo::MessageButtons::Ok);
}

void CKetmoView::OnFillHoles() {
  if (m_model.elementCount <= 0) return;
  StopCrossingSearch();
  HoleFillResult result;
  if (FillHoles(m_model, HoleFillOptions{}, result) != 0) {
    ResumeCrossingSearch();
    return;
  }
  char text[512];
  if (result.triangles.empty()) {
    ResumeCrossingSearch();
    std::snprintf(text, sizeof text, "%s", ketmo::text::kNoHoles);
  } else {
    // The step starts at the element count before the append, which is the index of the first new
    // element: with 100 elements and 6 new triangles, they take 100 to 105.
    EditHistory::Step step = EditHistory::Step::One(EditHistory::Step::AddMany, m_model.elementCount, {});
    step.elements = std::move(result.triangles);
    // A failed append returns before Record, so the history gets no step for it.
    if (!AppendElements(m_model, step.elements)) {
      ResumeCrossingSearch();
      return;
    }
    // Taken before the move, after which the step's size can no longer be relied on.
    const long long added = (long long)step.elements.size();
    m_history.Record(std::move(step));
    ShowEditedMesh();
    std::snprintf(text, sizeof text, ketmo::text::kFilledFormat, (long long)result.filled, added);
  }
  if (result.tooLarge + result.unfilled > 0) {
    // The note on remaining holes continues either message from its terminating zero. snprintf has
    // cut the text to 511 characters at most, so at least one byte is left.
    const size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, ketmo::text::kHolesLeftFormat, (long long)result.tooLarge,
                  (long long)result.unfilled);
  }
  ketmo::Desktop().ShowMessage(this, text, ketmo::MessageIcon::Information, ketmo::MessageButtons::Ok);
}
