#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mesh/mesh_model.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"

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

// The model as OBJ text: its nodes as `v` lines with numbers that read back
// exactly, its elements as `f` lines (1-based indices).
std::string ObjText(const MeshModel& model);

// A model that frees its arrays when the test ends.
struct ScopedModel {
  MeshModel model;
  ~ScopedModel() { FreeMesh(model); }
};

