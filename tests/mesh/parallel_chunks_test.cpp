#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "mesh/parallel_chunks.h"

namespace {

// Runs RunParallel over `count` pieces and returns how often each piece ran.
std::vector<int> RunCounting(size_t count) {
  std::vector<std::atomic<int>> runs(count);
  ketmo::RunParallel(count, [&](size_t i) { ++runs[i]; });
  std::vector<int> result;
  for (auto& r : runs) result.push_back(r.load());
  return result;
}

TEST(RunParallel, RunsEveryPieceOnceCallAfterCall) {
  for (size_t count : {0u, 1u, 2u, 3u, 17u, 1000u}) {
    for (int call = 0; call < 50; ++call) {
      const std::vector<int> runs = RunCounting(count);
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i], 1) << "piece " << i << " of " << count;
    }
  }
}

TEST(RunParallel, UsesMoreThanOneThreadWhenTheMachineHasThem) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
  // Each piece waits (up to a minute) until two threads have come: one thread
  // alone would run the pieces one after the other.
  std::atomic<int> arrived{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  ketmo::RunParallel(2, [&](size_t) {
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    ++arrived;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (arrived < 2 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  });
  EXPECT_EQ(threads.size(), 2u);
}

TEST(RunParallel, CallersOnSeveralThreadsAndNestedCallsEachGetTheirPiecesDone) {
  std::atomic<long> total{0};
  auto caller = [&] {
    for (int call = 0; call < 200; ++call) {
      ketmo::RunParallel(8, [&](size_t i) {
        // A piece that itself cuts its work into pieces.
        ketmo::RunParallel(3, [&](size_t j) { total += long(i * 3 + j); });
      });
    }
  };
  std::thread a(caller), b(caller);
  caller();
  a.join();
  b.join();
  // Each call adds 0 + 1 + ... + 23.
  EXPECT_EQ(total.load(), 3L * 200 * (23 * 24 / 2));
}

TEST(RunParallel, OutOfMemoryInAPieceReachesTheCallerAndLaterCallsStillWork) {
  for (int call = 0; call < 20; ++call) {
    std::atomic<int> ran{0};
    EXPECT_THROW(ketmo::RunParallel(64,
                                    [&](size_t i) {
                                      ++ran;
                                      if (i == 5) throw std::bad_alloc();
                                    }),
                 std::bad_alloc);
    EXPECT_GE(ran.load(), 1);
    const std::vector<int> runs = RunCounting(64);
    for (int r : runs) ASSERT_EQ(r, 1);
  }
}

}  // namespace
