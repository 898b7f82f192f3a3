#include "view/mesh_file_read.h"

#include <utility>

#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "platform/path_parts.h"

namespace ketmo {

MeshFileRead::MeshFileRead(std::string path) : m_path(std::move(path)) {
  if (HasExtension(m_path, {".stl"})) {
    m_read = std::make_unique<BackgroundRead>(
        [this](ReadObserver* observer) { return ReadStl(m_path.c_str(), m_mesh, observer); });
  } else if (HasExtension(m_path, {".wrl"})) {
    m_read = std::make_unique<BackgroundRead>(
        [this](ReadObserver* observer) { return ReadVrml(m_path.c_str(), m_mesh, observer); });
  }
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
