/*
 * Replaces the global operator new and delete with malloc and free, plus a countdown that makes
 * one chosen allocation fail. FailAllocation sets the countdown, allocations use it up, and Disarm
 * stops it and reports whether the failure happened. Threads share this state, so their
 * allocations count together.
 */
#include "support/failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_countdown{0};  // 0: unarmed
std::atomic<bool> g_reached{false};

// True when this allocation is the one chosen to fail.
bool ChosenToFail() {
  long left = g_countdown.load();
  // A failed exchange reloads left, so the loop retries with the current count. Armed with 2, the
  // first allocation leaves 1 and succeeds, the second leaves 0 and fails, and later ones succeed.
  while (left > 0) {
    if (g_countdown.compare_exchange_weak(left, left - 1)) {
      if (left != 1) return false;
      g_reached = true;
      return true;
    }
  }
  return false;
}

void* Allocate(std::size_t size) {
  if (ChosenToFail()) return nullptr;
  // malloc(0) may return null, which would look like a failure.
  return std::malloc(size ? size : 1);
}

void* AllocateOrThrow(std::size_t size) {
  void* block = Allocate(size);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

namespace FailingNew {

void FailAllocation(long n) {
  g_reached = false;
  g_countdown = n;
}

bool Disarm() {
  g_countdown = 0;
  return g_reached.exchange(false);
}

}  // namespace FailingNew

// Every form that pairs with malloc and free, so that a sanitizer sees
// matching allocations and releases.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
