#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "mesh/mesh_model.h"
#include "mesh/read_report.h"
#include "mesh/read_observer.h"
#include "mesh/read_report.h"
#include "platform/file_watch.h"
#include "view/prepared_mesh_arrays.h"

namespace ketmo {

// A mesh's bounds, as a view last placed it.
struct MeshBox {
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
  static MeshBox Of(const MeshModel& model);
};

// Whether a mesh read again keeps the place of the mesh it replaces: no
// corner of its box has moved by more than the old box's diagonal. A mesh
// that moved or grew further would leave the view: it is placed anew.
bool KeepsPlace(const MeshBox& old, const MeshBox& fresh);

// A view's file read again on a worker thread while every window goes on
// (nothing is held back): the mesh with its bounds, where the view will put
// it, and the arrays of its buffers filled for that place.
class MeshReload {
 public:
  struct Request {
    std::string path;
    BufferWish wish;
    // The mesh shown now, if any, and where the view puts it.
    bool hasShown = false;
    MeshBox shown;
    Normalization shownPlace;
  };

  // Starts the read. Once it has ended, `finished` runs on the window thread
  // in the receiver's event loop (never after the receiver or this has gone).
  MeshReload(Request request, QObject* receiver, std::function<void()> finished);
  // A read still running is stopped and waited for; a mesh not taken is freed.
  ~MeshReload();
  MeshReload(const MeshReload&) = delete;
  MeshReload& operator=(const MeshReload&) = delete;

  void AskToStop() { m_observer.stop.store(true, std::memory_order_relaxed); }
  int Percent() const { return m_observer.percent.load(std::memory_order_relaxed); }
  // Whether the worker has ended: only then do the results below hold.
  bool Finished() const { return m_finished.load(std::memory_order_acquire); }

  // Once finished: the reader's result (kReadCancelled once stopped).
  int Result() const { return m_result; }
  // The file's stamp before the read, and whether the file was the same
  // after it (a file written again meanwhile may have been read half).
  const FileStamp& Stamp() const { return m_stamp; }
  bool Unchanged() const { return m_unchanged; }
  // Whether the mesh keeps the shown mesh's place, and the place to put it.
  bool KeepsShownPlace() const { return m_keepsPlace; }
  const Normalization& Place() const { return m_place; }
  MeshModel TakeMesh();
  std::unique_ptr<PreparedMeshArrays> TakePreparedArrays() { return std::move(m_arrays); }
  // What the reader said beyond the mesh.
  const MeshReadReport& Report() const { return m_report; }

 private:
  struct Observer : ReadObserver {
    bool Continue(double doneShare) override {
      percent.store(int(doneShare * 100.0), std::memory_order_relaxed);
      return !stop.load(std::memory_order_relaxed);
    }
    std::atomic<int> percent{0};
    std::atomic<bool> stop{false};
  };

  void Run();

  Request m_request;
  Observer m_observer;
  // Written by the worker, read on the window thread once it has finished.
  MeshModel m_mesh;
  MeshReadReport m_report;
  std::unique_ptr<PreparedMeshArrays> m_arrays;
  FileStamp m_stamp;
  bool m_unchanged = false;
  bool m_keepsPlace = false;
  Normalization m_place;
  int m_result = 1;
  std::atomic<bool> m_finished{false};
  // Tells the window thread's news of this read that it has gone.
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
  std::thread m_worker;
};

}  // namespace ketmo
