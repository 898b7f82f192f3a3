#pragma once

#include <memory>
#include <optional>
#include <string>

#include "mesh/mesh_model.h"
#include "mesh/read_report.h"
#include "view/prepared_mesh_arrays.h"
#include "view/read_with_progress.h"

namespace ketmo {

// A mesh file read on a worker thread from the moment it is made (see
// BackgroundRead), into a mesh of its own; a view takes the mesh over once the
// read is finished. The format is the one the name's ending names, else the
// one the content shows. With a
// wish, the worker also fills the arrays of the buffers that wish names once
// the mesh is read, so that the view need not.
class MeshFileRead {
 public:
  explicit MeshFileRead(std::string path, std::optional<BufferWish> arrays = std::nullopt);
  // An unfinished read is stopped and waited for; a mesh not taken over is freed.
  ~MeshFileRead();
  MeshFileRead(const MeshFileRead&) = delete;
  MeshFileRead& operator=(const MeshFileRead&) = delete;

  const std::string& Path() const { return m_path; }
  // Waits for the read (see BackgroundRead::Finish); returns the reader's result.
  int Finish();
  // The mesh read; the caller owns it from here.
  MeshModel TakeMesh();
  // What the reader said of the file, once finished.
  const MeshReadReport& Report() const { return m_report; }
  // The arrays filled for the mesh read, if they could be; the caller owns them.
  std::unique_ptr<PreparedMeshArrays> TakePreparedArrays() { return std::move(m_arrays); }

 private:
  // Fills the arrays wished for after a successful read, on the worker.
  int PrepareArrays(int readResult);

  std::string m_path;
  std::optional<BufferWish> m_wish;
  MeshModel m_mesh;
  MeshReadReport m_report;
  std::unique_ptr<PreparedMeshArrays> m_arrays;
  std::unique_ptr<BackgroundRead> m_read;
};

}  // namespace ketmo
