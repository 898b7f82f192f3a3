/*
 * Ends a text mesh read that did not load, emptying the model before the result code goes back.
 */
#include "mesh/text_mesh.h"

namespace ketmo::text_mesh {

std::string ChunkFaults::First() const {
  for (const std::string& t : text) {
    if (!t.empty()) return t;
  }
  return "";
}

int Cancelled(MeshModel& model) {
  FreeMesh(model);
  return kReadCancelled;
}

int Failed(MeshModel& model, MeshReadReport& outcome, std::string problem) {
  FreeMesh(model);
  // ForEach can fail without a refused record, leaving no fault text.
  outcome.problem = problem.empty() ? "the file changed while it was read" : std::move(problem);
  return 1;
}

}  // namespace ketmo::text_mesh
