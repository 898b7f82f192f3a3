#include "view/crossing_search.h"

#include <system_error>
#include <utility>

namespace ketmo {

CrossingSearch::~CrossingSearch() { Stop(); }

void CrossingSearch::Start(const MeshModel& model, int64_t pairBudget, QObject* receiver,
                           std::function<void()> finished) {
  Stop();
  m_finished = std::move(finished);
  m_running = true;
  const uint64_t generation = ++m_generation;
  // The worker takes a copy of the record: the window thread may set the
  // bounds meanwhile, never the arrays.
  auto search = [this, model, pairBudget, receiver, generation] {
    CrossingOptions options;
    options.pairBudget = pairBudget;
    options.cancel = &m_cancel;
    m_outcome = FindCrossingElements(model, m_result, options);
    QMetaObject::invokeMethod(receiver, [this, generation] { Deliver(generation); }, Qt::QueuedConnection);
  };
  try {
    m_worker = std::thread(search);
  } catch (const std::system_error&) {
    search();  // no thread to be had: the search runs here, and ends as it would
  }
}

void CrossingSearch::Stop() {
  if (m_worker.joinable()) {
    m_cancel.store(true, std::memory_order_relaxed);
    m_worker.join();
    m_cancel.store(false, std::memory_order_relaxed);
  }
  m_running = false;
  m_result = CrossingResult{};
}

void CrossingSearch::Wait() {
  if (m_running) HandOver();
}

void CrossingSearch::Deliver(uint64_t generation) {
  if (generation == m_generation && m_running) HandOver();
}

void CrossingSearch::HandOver() {
  // The worker has ended or is about to: joining it also makes what it wrote
  // visible here.
  if (m_worker.joinable()) m_worker.join();
  m_running = false;
  m_finished();
}

}  // namespace ketmo
