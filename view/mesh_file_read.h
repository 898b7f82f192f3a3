#pragma once

#include <memory>
#include <string>

#include "mesh/mesh_model.h"
#include "view/read_with_progress.h"

namespace ketmo {

// A mesh file read on a worker thread from the moment it is made (see
// BackgroundRead), into a mesh of its own; a view takes the mesh over once the
// read is finished. A file of no type the program reads fails at once.
class MeshFileRead {
 public:
  explicit MeshFileRead(std::string path);
  // An unfinished read is stopped and waited for; a mesh not taken over is freed.
  ~MeshFileRead();
  MeshFileRead(const MeshFileRead&) = delete;
  MeshFileRead& operator=(const MeshFileRead&) = delete;

  const std::string& Path() const { return m_path; }
  // Waits for the read (see BackgroundRead::Finish); returns the reader's result.
  int Finish();
  // The mesh read; the caller owns it from here.
  MeshModel TakeMesh();

 private:
  std::string m_path;
  MeshModel m_mesh;
  std::unique_ptr<BackgroundRead> m_read;
};

}  // namespace ketmo
