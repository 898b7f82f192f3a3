#pragma once

#include <new>

#include "mesh/mesh_model.h"

namespace ketmo {

// Runs a read of `model`. Memory that runs out anywhere in it (std::bad_alloc
// on any of its threads, which RunParallel passes to its caller) ends the read
// as a failure: the model is emptied and the out-of-memory message raised.
template <typename Read>
int ReadWithinMemory(MeshModel& model, Read read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    FreeMesh(model);
    return ReportOutOfMemory();
  }
}

}  // namespace ketmo
