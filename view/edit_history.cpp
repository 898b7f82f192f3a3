#include "view/edit_history.h"

#include <algorithm>
#include <cstring>

void RemoveElement(MeshModel& model, int32_t index) {
  // The storage, the nodes and the bounds stay; the later elements move down.
  std::memmove(model.elements + index, model.elements + index + 1,
               size_t(model.elementCount - index - 1) * sizeof(MeshElement));
  --model.elementCount;
}

bool InsertElement(MeshModel& model, int32_t index, const MeshElement& element) {
  if (index < 0 || index > model.elementCount || model.elementCount >= model.elementCapacity) return false;
  std::memmove(model.elements + index + 1, model.elements + index,
               size_t(model.elementCount - index) * sizeof(MeshElement));
  model.elements[index] = element;
  ++model.elementCount;
  return true;
}

void EditHistory::Record(const Step& step) {
  m_done.push_back(step);
  m_undone.clear();
}

void EditHistory::Clear() {
  m_done.clear();
  m_undone.clear();
}

bool EditHistory::Undo(MeshModel& model) {
  if (m_done.empty()) return false;
  const Step step = m_done.back();
  if (step.kind == Step::Flip) {
    if (step.index >= model.elementCount) return false;
    FlipCorners(model.elements[step.index]);  // a flip is its own inverse
  } else if (!InsertElement(model, step.index, step.element)) {
    return false;
  }
  m_done.pop_back();
  m_undone.push_back(step);
  return true;
}

bool EditHistory::Redo(MeshModel& model) {
  if (m_undone.empty()) return false;
  const Step step = m_undone.back();
  if (step.index >= model.elementCount) return false;
  if (step.kind == Step::Flip) {
    FlipCorners(model.elements[step.index]);
  } else {
    RemoveElement(model, step.index);
  }
  m_undone.pop_back();
  m_done.push_back(step);
  return true;
}
