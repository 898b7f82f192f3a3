#include "view/mesh_file_read.h"

#include <sys/stat.h>

#include <new>
#include <utility>

#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "platform/path_parts.h"

namespace ketmo {

namespace {

// A pipe, a FIFO or a device: what a shell's <(zcat part.stl.gz) names. Its
// name has no ending to tell the format by; as on the command line, it is STL.
bool IsStream(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

}  // namespace

MeshFileRead::MeshFileRead(std::string path, std::optional<BufferWish> arrays)
    : m_path(std::move(path)), m_wish(arrays) {
  if (HasExtension(m_path, {".stl"}) || (!HasExtension(m_path, {".wrl"}) && IsStream(m_path))) {
    m_read = std::make_unique<BackgroundRead>(
        [this](ReadObserver* observer) { return PrepareArrays(ReadStl(m_path.c_str(), m_mesh, observer)); });
  } else if (HasExtension(m_path, {".wrl"})) {
    m_read = std::make_unique<BackgroundRead>(
        [this](ReadObserver* observer) { return PrepareArrays(ReadVrml(m_path.c_str(), m_mesh, observer)); });
  }
}

int MeshFileRead::PrepareArrays(int readResult) {
  if (readResult != 0 || !m_wish || m_mesh.nodeCount <= 0) return readResult;
  ComputeBounds(m_mesh);
  try {
    m_arrays = PreparedMeshArrays::Prepare(m_mesh, *m_wish);
  } catch (const std::bad_alloc&) {
    // The view fills its buffers itself, as it would without the arrays.
  }
  return readResult;
}

MeshFileRead::~MeshFileRead() {
  m_read.reset();  // the worker writes into the mesh until it has ended
  FreeMesh(m_mesh);
}

int MeshFileRead::Finish() { return m_read ? m_read->Finish() : 1; }

MeshModel MeshFileRead::TakeMesh() {
  MeshModel mesh = m_mesh;
  m_mesh = MeshModel{};
  return mesh;
}

}  // namespace ketmo
