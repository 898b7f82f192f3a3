#pragma once

#include <cstdint>
#include <vector>

#include "mesh/mesh_model.h"

// The flips and deletions of one view, for undo and redo: each step keeps
// the elements it changed and their indices, never a copy of the mesh.
class EditHistory {
 public:
  struct Step {
    // Flip and Delete change one element; FlipMany and DeleteMany change
    // many as one step; AddMany appends elements after the others (a filled
    // hole's triangles).
    enum Kind { Flip, Delete, FlipMany, DeleteMany, AddMany } kind;
    int32_t index = 0;
    MeshElement element{};  // a deleted element as it was
    // FlipMany: the elements flipped. DeleteMany: the elements deleted, by
    // their indices before the deletion (ascending), with `elements` as they were.
    // AddMany: `index` is where the added `elements` begin.
    std::vector<int32_t> indices;
    std::vector<MeshElement> elements;
    // Numbers the steps recorded, so that the mesh's state after each is known.
    uint64_t serial = 0;

    static Step One(Kind kind, int32_t index, const MeshElement& element) { return {kind, index, element, {}, {}, 0}; }
  };

  // A new step; what was undone before can no longer be redone.
  void Record(Step step);
  void Clear();
  bool CanUndo() const { return !m_done.empty(); }
  bool CanRedo() const { return !m_undone.empty(); }

  // Which state of the mesh the history stands at: the same number for the
  // same state, however it was reached by undo and redo.
  uint64_t Position() const { return m_done.empty() ? 0 : m_done.back().serial; }
  // Remembers the state of the mesh as it is in its file (loaded or saved).
  void MarkAsFile() { m_fileState = Position(); }
  // Whether the mesh has edits since it was last loaded or saved.
  bool EditedSinceFile() const { return Position() != m_fileState; }

  // Undoes the last step on the model (the elements back at their indices,
  // their corners in their order); false when there is none or it cannot apply.
  bool Undo(MeshModel& model);
  // Does the last undone step again; false when there is none.
  bool Redo(MeshModel& model);

 private:
  std::vector<Step> m_done;
  std::vector<Step> m_undone;
  uint64_t m_lastSerial = 0;
  uint64_t m_fileState = 0;
};

// The changes of an element, shared by editing and its history (a flip is
// FlipCorners of the mesh).
void RemoveElement(MeshModel& model, int32_t index);
// Puts an element back at `index`; false when the storage has no room.
bool InsertElement(MeshModel& model, int32_t index, const MeshElement& element);

// The same for many elements at once, each in one pass over the elements.
// Removes the elements at `indices` (ascending, each within the mesh); when
// `removed` is given, it receives them as they were.
void RemoveElements(MeshModel& model, const std::vector<int32_t>& indices, std::vector<MeshElement>* removed);
// Puts elements back at `indices` (ascending, as they were before their
// removal); false, changing nothing, when they cannot all go there.
bool InsertElements(MeshModel& model, const std::vector<int32_t>& indices, const std::vector<MeshElement>& elements);
// Appends the elements after the model's, growing its storage; false,
// changing nothing, when memory ran out (after the message).
bool AppendElements(MeshModel& model, const std::vector<MeshElement>& elements);
// Flips the elements at `indices`; false, changing nothing, when one lies
// outside the mesh.
bool FlipElements(MeshModel& model, const std::vector<int32_t>& indices);
