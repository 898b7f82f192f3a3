/*
 * Edits the mesh's element array in place and keeps two stacks of steps that take those edits back
 * or apply them again. The free functions move elements within the array or flip their corners;
 * Undo and Redo look at the last step of their stack, call the matching function and move the step
 * to the other stack once the model has changed. A step that cannot apply returns false and stays
 * where it was. Steps name elements by index, so they hold only if undone and redone strictly in
 * stack order.
 */
#include "view/edit_history.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// Whether the indices rise strictly, none below 0 or from `end` on.
bool Ascending(const std::vector<int32_t>& indices, int32_t end) {
  // Starting at -1 lets index 0 pass and refuses negative ones; a repeat fails too, as in {0, 2,
  // 2}.
  int32_t last = -1;
  for (int32_t index : indices) {
    if (index <= last || index >= end) return false;
    last = index;
  }
  return true;
}

}  // namespace

void RemoveElement(MeshModel& model, int32_t index) {
  // The storage, the nodes and the bounds stay; the later elements move down.
  std::memmove(model.elements + index, model.elements + index + 1,
               size_t(model.elementCount - index - 1) * sizeof(MeshElement));
  --model.elementCount;
}

// An index equal to the element count is allowed and puts the element at the end. The storage is
// never grown here, so a full array is refused.
bool InsertElement(MeshModel& model, int32_t index, const MeshElement& element) {
  if (index < 0 || index > model.elementCount || model.elementCount >= model.elementCapacity) return false;
  std::memmove(model.elements + index + 1, model.elements + index,
               size_t(model.elementCount - index) * sizeof(MeshElement));
  model.elements[index] = element;
  ++model.elementCount;
  return true;
}

// The indices must ascend, since only the next expected one is compared. With A B C D E and {1,
// 3}, C moves to place 1 and E to place 2, leaving A C E and a count of 3.
void RemoveElements(MeshModel& model, const std::vector<int32_t>& indices, std::vector<MeshElement>* removed) {
  if (indices.empty()) return;
  if (removed) removed->reserve(removed->size() + indices.size());
  // The elements kept move down over the gaps; those before the first gap stay.
  size_t next = 0;
  int32_t to = indices[0];
  for (int32_t from = to; from < model.elementCount; ++from) {
    if (next < indices.size() && indices[next] == from) {
      if (removed) removed->push_back(model.elements[from]);
      ++next;
    } else {
      model.elements[to++] = model.elements[from];
    }
  }
  model.elementCount = to;
}

bool InsertElements(MeshModel& model, const std::vector<int32_t>& indices, const std::vector<MeshElement>& elements) {
  if (indices.size() != elements.size()) return false;
  // Summed in 64 bits, so that the narrowing to int32_t below cannot overflow.
  if (int64_t(model.elementCount) + int64_t(indices.size()) > int64_t(model.elementCapacity)) return false;
  const int32_t count = model.elementCount + int32_t(indices.size());
  if (!Ascending(indices, count)) return false;
  // From the end down: each place takes its element back or the next kept
  // element from below; once every element is back, the rest is in place.
  size_t next = indices.size();
  int32_t from = model.elementCount - 1;
  // The gap between `to` and `from` equals the elements still to be put back, so no kept element
  // is overwritten before it has moved. Putting B and D back into A C E at {1, 3} fills place 4
  // with E, 3 with D, 2 with C and 1 with B; A never moves.
  for (int32_t to = count - 1; next > 0; --to) {
    if (indices[next - 1] == to) {
      model.elements[to] = elements[--next];
    } else {
      model.elements[to] = model.elements[from--];
    }
  }
  model.elementCount = count;
  return true;
}

bool AppendElements(MeshModel& model, const std::vector<MeshElement>& elements) {
  const int64_t count = int64_t(model.elementCount) + int64_t(elements.size());
  if (count > INT32_MAX) return ReportOutOfMemory(), false;
  if (ReserveElements(model, int32_t(count)) != 0) return false;
  std::copy(elements.begin(), elements.end(), model.elements + model.elementCount);
  model.elementCount = int32_t(count);
  return true;
}

// All indices are checked before the first flip, so a refusal leaves the mesh untouched.
bool FlipElements(MeshModel& model, const std::vector<int32_t>& indices) {
  for (int32_t index : indices) {
    if (index < 0 || index >= model.elementCount) return false;
  }
  for (int32_t index : indices) FlipCorners(model.elements[index]);
  return true;
}

void EditHistory::Record(Step step) {
  // Serials are not reused: after steps 1 and 2, undoing one and recording another gives 3, so the
  // new state is not mistaken for the discarded one.
  step.serial = ++m_lastSerial;
  m_done.push_back(std::move(step));
  m_undone.clear();
}

void EditHistory::Clear() {
  m_done.clear();
  m_undone.clear();
  // With no steps left Position() is 0, so the cleared history counts as unedited.
  m_fileState = 0;
}

bool EditHistory::Undo(MeshModel& model) {
  if (m_done.empty()) return false;
  Step& step = m_done.back();
  switch (step.kind) {
    case Step::Flip:
      if (step.index >= model.elementCount) return false;
      FlipCorners(model.elements[step.index]);  // a flip is its own inverse
      break;
    case Step::Delete:
      if (!InsertElement(model, step.index, step.element)) return false;
      break;
    case Step::FlipMany:
      if (!FlipElements(model, step.indices)) return false;
      break;
    case Step::DeleteMany:
      if (!InsertElements(model, step.indices, step.elements)) return false;
      break;
    case Step::AddMany:
      // The added elements are the last ones, as later steps are undone first.
      if (int64_t(step.index) + int64_t(step.elements.size()) != model.elementCount) return false;
      // Lowering the count is enough; the step keeps its own copy of the elements for a redo.
      model.elementCount = step.index;
      break;
  }
  m_undone.push_back(std::move(step));
  m_done.pop_back();
  return true;
}

bool EditHistory::Redo(MeshModel& model) {
  if (m_undone.empty()) return false;
  Step& step = m_undone.back();
  switch (step.kind) {
    case Step::Flip:
      if (step.index >= model.elementCount) return false;
      FlipCorners(model.elements[step.index]);
      break;
    case Step::Delete:
      if (step.index >= model.elementCount) return false;
      RemoveElement(model, step.index);
      break;
    case Step::FlipMany:
      if (!FlipElements(model, step.indices)) return false;
      break;
    case Step::DeleteMany:
      // RemoveElements does not check its indices, so they are checked here. The step already
      // holds the elements, hence no list to receive them.
      if (!Ascending(step.indices, model.elementCount)) return false;
      RemoveElements(model, step.indices, nullptr);
      break;
    case Step::AddMany:
      if (step.index != model.elementCount || !AppendElements(model, step.elements)) return false;
      break;
  }
  m_done.push_back(std::move(step));
  m_undone.pop_back();
  return true;
}
