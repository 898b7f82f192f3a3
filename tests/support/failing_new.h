#pragma once

// Makes one chosen allocation through operator new fail, as when memory runs
// out. A test binary that links failing_new.cpp has every form of operator new
// and delete replaced; unarmed they are malloc and free.
//
// Typical use, failing every allocation of an operation in turn:
//   for (long n = 1;; ++n) {
//     FailingNew::FailAllocation(n);
//     const int result = Operation();
//     const bool reached = FailingNew::Disarm();
//     if (!reached) break;  // the operation made fewer than n allocations
//     ... check that the operation failed cleanly ...
//   }
namespace FailingNew {

// Arms the seam: the n-th allocation from now (1 for the next one) throws
// std::bad_alloc (or returns null for the nothrow forms).
void FailAllocation(long n);
// Disarms it; true when the chosen allocation was reached and failed.
bool Disarm();

}  // namespace FailingNew
