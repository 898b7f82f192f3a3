/*
 * Reads a view's file again on a worker thread, settles where the mesh goes and fills its arrays
 * for that place. The worker writes plain members, then sets m_finished and queues a call to the
 * window thread, which may read the results from then on.
 */
#include "view/mesh_reload.h"

#include <cmath>
#include <new>

#include "mesh/mesh_formats.h"
#include "view/read_with_progress.h"

namespace ketmo {

MeshBox MeshBox::Of(const MeshModel& model) {
  return {{model.minX, model.minY, model.minZ}, {model.maxX, model.maxY, model.maxZ}};
}

bool KeepsPlace(const MeshBox& old, const MeshBox& fresh) {
  auto distance = [](const double* a, const double* b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  };
  const double size = distance(old.min, old.max);
  // A point of a mesh has no size to measure a move by.
  if (!(size > 0)) return false;
  // A box from (0,0,0) to (3,4,0) has size 5: a corner moved by 5 keeps the place, one moved by 6
  // does not.
  return distance(old.min, fresh.min) <= size && distance(old.max, fresh.max) <= size;
}

MeshReload::MeshReload(Request request, QObject* receiver, std::function<void()> finished)
    : m_request(std::move(request)) {
  m_worker = std::thread([this, receiver, finished = std::move(finished), alive = m_alive] {
    Run();
    // Release pairs with the acquire in Finished(), so whoever sees true also sees the results
    // written before it.
    m_finished.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        receiver,
        [finished, alive] {
          if (alive->load()) finished();
        },
        Qt::QueuedConnection);
  });
}

MeshReload::~MeshReload() {
  // A queued call can outlive this object; it holds its own share of the flag and then does
  // nothing.
  m_alive->store(false);
  AskToStop();
  m_worker.join();
  FreeMesh(m_mesh);
}

void MeshReload::Run() {
  m_stamp = StampOf(m_request.path);
  TakeStepBeforeRead(m_observer);
  try {
    m_result = ReadMeshFile(m_request.path.c_str(), m_mesh, &m_observer, &m_report);
    if (m_result == 0 && m_mesh.nodeCount > 0) {
      ComputeBounds(m_mesh);
      m_keepsPlace = m_request.hasShown && KeepsPlace(m_request.shown, MeshBox::Of(m_mesh));
      m_place = m_keepsPlace ? m_request.shownPlace : NormalizationOf(m_mesh);
      m_arrays = PreparedMeshArrays::Prepare(m_mesh, m_request.wish, m_place);
    }
  } catch (const std::bad_alloc&) {
    // Frees what was read so far and leaves an empty model, so the destructor cannot free it
    // twice.
    FreeMesh(m_mesh);
    m_mesh = MeshModel{};
    ReportOutOfMemory();
    m_result = 1;
  }
  // The second stamp must come after the read, or a write during it would go unnoticed.
  m_unchanged = StampOf(m_request.path) == m_stamp;
}

MeshModel MeshReload::TakeMesh() {
  MeshModel mesh = m_mesh;
  m_mesh = MeshModel{};
  return mesh;
}

}  // namespace ketmo
