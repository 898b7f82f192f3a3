#include "mesh/worker_crew.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ketmo {
namespace {

struct Crew {
  std::atomic<bool> busy{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  size_t threads = 0;  // started and waiting; they live as long as the process
  uint64_t round = 0;  // counts the jobs handed out
  void (*job)(void*) = nullptr;
  void* context = nullptr;
  size_t taking = 0;   // crew threads 0 .. taking-1 run the current job
  size_t running = 0;  // of those, the ones not yet done
};

// Never destroyed: its threads wait on it until the process ends.
Crew& TheCrew() {
  static Crew* crew = new Crew;
  return *crew;
}

void CrewThread(Crew& crew, size_t index, uint64_t seen) {
  std::unique_lock lock(crew.mutex);
  for (;;) {
    crew.wake.wait(lock, [&] { return crew.round != seen; });
    seen = crew.round;
    if (index >= crew.taking) continue;
    void (*job)(void*) = crew.job;
    void* context = crew.context;
    lock.unlock();
    job(context);
    lock.lock();
    if (--crew.running == 0) crew.done.notify_one();
  }
}

// Grows the crew towards `wanted` threads; a thread that cannot be started
// leaves the crew smaller.
void Grow(Crew& crew, size_t wanted) {
  while (crew.threads < wanted) {
    uint64_t round;
    {
      std::lock_guard lock(crew.mutex);
      round = crew.round;
    }
    try {
      std::thread(CrewThread, std::ref(crew), crew.threads, round).detach();
    } catch (...) {
      return;
    }
    std::lock_guard lock(crew.mutex);
    ++crew.threads;
  }
}

}  // namespace

bool RunOnCrew(size_t helpers, void (*job)(void*), void* context) {
  Crew& crew = TheCrew();
  bool expected = false;
  if (!crew.busy.compare_exchange_strong(expected, true)) return false;
  Grow(crew, helpers);
  {
    std::lock_guard lock(crew.mutex);
    crew.job = job;
    crew.context = context;
    crew.taking = std::min(helpers, crew.threads);
    crew.running = crew.taking;
    ++crew.round;
  }
  crew.wake.notify_all();
  // The crew works on the caller's data: wait for it even when the caller's own part throws.
  auto waitForCrew = [&] {
    std::unique_lock lock(crew.mutex);
    crew.done.wait(lock, [&] { return crew.running == 0; });
    crew.job = nullptr;
    crew.context = nullptr;
    lock.unlock();
    crew.busy = false;
  };
  try {
    job(context);
  } catch (...) {
    waitForCrew();
    throw;
  }
  waitForCrew();
  return true;
}

}  // namespace ketmo
