#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mesh/mesh_model.h"

namespace ketmo {

// A model's elements in a spatial order (elements that lie close together
// come close together), on the model's own nodes. Files often store their
// elements in no useful order (exports, scans); a walk over the elements
// that looks at their neighbours then jumps all over memory and waits on it
// most of the time. The check and the orientation work in this order and
// report in the caller's: Original maps back. Elements that come in a tidy
// order already keep it (and their nodes, often stored in the same order,
// stay close to them).
class OrderedMesh {
 public:
  // Throws std::bad_alloc when memory runs out.
  explicit OrderedMesh(const MeshModel& model);

  // The caller's nodes with the reordered elements; valid while this lives.
  const MeshModel& Model() const { return m_model; }
  // An element's index in the caller's model.
  int32_t Original(int32_t element) const { return m_original.empty() ? element : m_original[size_t(element)]; }
  // Those indices per element, or null when the caller's order is kept.
  const int32_t* Originals() const { return m_original.empty() ? nullptr : m_original.data(); }

 private:
  MeshModel m_model;
  // Not zero-filled first: every entry is written once.
  std::unique_ptr<MeshElement[]> m_elements;
  std::vector<int32_t> m_original;
};

}  // namespace ketmo
