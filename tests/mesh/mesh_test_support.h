#pragma once

#include <string>

#include "mesh/mesh_model.h"
#include "support/temp_dir.h"

// Records the out-of-memory messages raised while it lives.
class OutOfMemoryRecorder {
 public:
  OutOfMemoryRecorder();
  ~OutOfMemoryRecorder();
  int Count() const;
  std::string Last() const;

 private:
  MeshMessageHandler m_previous;
};

// A model that frees its arrays when the test ends.
struct ScopedModel {
  MeshModel model;
  ~ScopedModel() { FreeMesh(model); }
};
