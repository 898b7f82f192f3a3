#pragma once

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

// The flips and deletions of one view, for undo and redo: each step keeps
// the element it changed and its index, never a copy of the mesh.
class EditHistory {
 public:
  struct Step {
    enum Kind { Flip, Delete } kind;
    int32_t index;
    MeshElement element;  // a deleted element as it was
  };

  // A new step; what was undone before can no longer be redone.
  void Record(const Step& step);
  void Clear();
  bool CanUndo() const { return !m_done.empty(); }
  bool CanRedo() const { return !m_undone.empty(); }

  // Undoes the last step on the model (the element back at its index, its
  // corners in their order); false when there is none or it cannot apply.
  bool Undo(MeshModel& model);
  // Does the last undone step again; false when there is none.
  bool Redo(MeshModel& model);

 private:
  std::vector<Step> m_done;
  std::vector<Step> m_undone;
};

// The changes of an element, shared by editing and its history (a flip is
// FlipCorners of the mesh).
void RemoveElement(MeshModel& model, int32_t index);
// Puts an element back at `index`; false when the storage has no room.
bool InsertElement(MeshModel& model, int32_t index, const MeshElement& element);
