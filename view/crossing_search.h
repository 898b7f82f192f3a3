#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "mesh/crossing_elements.h"
#include "mesh/mesh_model.h"

namespace ketmo {

// The search for crossing elements of a view's mesh on a worker thread, so
// that the window keeps painting while it runs. The search reads the mesh's
// arrays: whoever changes the mesh stops it first (Stop), and starts a new one
// for the changed mesh if it wants one.
class CrossingSearch {
 public:
  CrossingSearch() = default;
  // A search still running is stopped.
  ~CrossingSearch();
  CrossingSearch(const CrossingSearch&) = delete;
  CrossingSearch& operator=(const CrossingSearch&) = delete;

  // Starts a search of the model (a search already running is stopped first).
  // Once it has ended, `finished` runs on the window thread in the receiver's
  // event loop, and Result() and Outcome() hold what it found; it never runs
  // for a search stopped before, nor after the receiver has gone.
  void Start(const MeshModel& model, int64_t pairBudget, QObject* receiver, std::function<void()> finished);
  // Asks the search to stop and waits for it; what it found is dropped.
  void Stop();
  // Waits for the search to end and runs `finished` at once; nothing when no
  // search is under way.
  void Wait();
  // Started and not yet handed over to `finished`.
  bool Running() const { return m_running; }

  // The last finished search's outcome: 0, or 1 when memory ran out.
  int Outcome() const { return m_outcome; }
  const CrossingResult& Result() const { return m_result; }

 private:
  // The worker's end, on the window thread: hands the result over unless the
  // search was stopped, waited for or followed by another meanwhile.
  void Deliver(uint64_t generation);
  void HandOver();

  std::thread m_worker;
  std::atomic<bool> m_cancel{false};
  // Counts the searches started, so that the news of an older one is known.
  uint64_t m_generation = 0;
  bool m_running = false;
  std::function<void()> m_finished;
  // Written by the worker, read once it has been joined.
  CrossingResult m_result;
  int m_outcome = 0;
};

}  // namespace ketmo
