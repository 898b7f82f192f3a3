/*
 * Reads a mesh file on a worker thread and, on request, fills its buffer arrays there as well.
 * Construction starts the read, Finish yields its result, and the mesh and arrays may be taken
 * after that.
 */
#include "view/mesh_file_read.h"

#include <utility>

#include "mesh/mesh_formats.h"

namespace ketmo {

MeshFileRead::MeshFileRead(std::string path, std::optional<BufferWish> arrays)
    : m_path(std::move(path)), m_wish(arrays) {
  m_read = std::make_unique<BackgroundRead>([this](ReadObserver* observer) {
    return PrepareArrays(ReadMeshFile(m_path.c_str(), m_mesh, observer, &m_report));
  });
}

int MeshFileRead::PrepareArrays(int readResult) {
  if (readResult != 0 || !m_wish || m_mesh.nodeCount <= 0) return readResult;
  ComputeBounds(m_mesh);
  m_arrays = PreparedMeshArrays::Prepare(m_mesh, *m_wish);
  return readResult;
}

MeshFileRead::~MeshFileRead() {
  m_read.reset();  // the worker writes into the mesh until it has ended
  FreeMesh(m_mesh);
}

int MeshFileRead::Finish() { return m_read ? m_read->Finish() : 1; }

MeshModel MeshFileRead::TakeMesh() {
  MeshModel mesh = m_mesh;
  // The emptied member keeps the destructor from freeing what the caller now owns.
  m_mesh = MeshModel{};
  return mesh;
}

}  // namespace ketmo
