#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

#include "mesh/mesh_model.h"
#include "mesh_test_support.h"

namespace {

struct NormalCase {
  MeshNode p0, p1, p2;
  Vector3 expected;
};

TEST(FacetNormal, UnitNormalOnTheCounterClockwiseSideOrZero) {
  const double nan = std::nan("");
  const NormalCase cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 0}, {3, 0, 0}, {0, 0, 5}, {0, -1, 0}},
      {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {0, 0, 0}},
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
      {{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}, {0, 0, 0}},
  };
  for (const NormalCase& c : cases) {
    const Vector3 n = FacetNormal(c.p0, c.p1, c.p2);
    EXPECT_DOUBLE_EQ(n.x, c.expected.x);
    EXPECT_DOUBLE_EQ(n.y, c.expected.y);
    EXPECT_DOUBLE_EQ(n.z, c.expected.z);
  }
}

TEST(ComputeBounds, CoversEveryNodeReferencedOrNot) {
  ScopedModel m;
  ASSERT_EQ(AllocateMesh(m.model, 3, 0), 0);
  m.model.nodeCount = 1;
  m.model.nodes[0] = {1.5, -2, 3};
  ComputeBounds(m.model);
  EXPECT_EQ(m.model.minX, 1.5);
  EXPECT_EQ(m.model.maxX, 1.5);
  EXPECT_EQ(m.model.minY, -2);
  EXPECT_EQ(m.model.maxZ, 3);

  m.model.nodeCount = 3;
  m.model.nodes[1] = {-4, 5, 3};
  m.model.nodes[2] = {0, 0, 9};
  ComputeBounds(m.model);
  EXPECT_EQ(m.model.minX, -4);
  EXPECT_EQ(m.model.maxX, 1.5);
  EXPECT_EQ(m.model.minY, -2);
  EXPECT_EQ(m.model.maxY, 5);
  EXPECT_EQ(m.model.minZ, 3);
  EXPECT_EQ(m.model.maxZ, 9);
}

TEST(AllocateMesh, GivesZeroFilledArraysAndLeavesTheCounts) {
  ScopedModel m;
  m.model.nodeCount = 7;
  m.model.elementCount = 5;
  ASSERT_EQ(AllocateMesh(m.model, 0, 0), 0);
  EXPECT_EQ(m.model.nodeCount, 7);
  EXPECT_EQ(m.model.elementCount, 5);
  m.model.nodeCount = m.model.elementCount = 0;

  // Large enough to come from the huge-page path as well as the small one.
  for (int32_t capacity : {10, 200000}) {
    ASSERT_EQ(AllocateMesh(m.model, capacity, capacity), 0);
    EXPECT_EQ(m.model.nodes[capacity - 1].z, 0.0);
    EXPECT_EQ(m.model.elements[capacity - 1].cornerCount, 0);
    EXPECT_EQ(m.model.elements[capacity - 1].indices[3], 0);
  }
}

TEST(AllocateMesh, RaisesTheOutOfMemoryMessageWhenStorageIsRefused) {
  OutOfMemoryRecorder messages;
  ScopedModel m;
  // Tens of gigabytes: more than the machine will promise.
  EXPECT_EQ(AllocateMesh(m.model, INT32_MAX, INT32_MAX), 1);
  EXPECT_EQ(messages.Count(), 1);
  EXPECT_EQ(messages.Last(), "ﾒﾓﾘｰ不足です");
  EXPECT_EQ(AllocateMesh(m.model, -1, 0), 1);
  EXPECT_EQ(messages.Count(), 2);
}

// A worker (the program's search for crossing elements) may raise the
// message while the window thread swaps handlers around a read: under the
// thread sanitizer a plain pointer there is a reported race.
std::atomic<int> g_heard{0};

TEST(ReportOutOfMemory, AWorkerMayRaiseTheMessageWhileAnotherThreadSwapsHandlers) {
  const MeshMessageHandler previous = SetOutOfMemoryHandler([](const char*) { ++g_heard; });
  std::atomic<bool> done{false};
  std::thread worker([&] {
    while (!done) EXPECT_EQ(ReportOutOfMemory(), 1);
  });
  // Swapped until the worker has raised the message many times meanwhile.
  for (int swap = 0; g_heard < 2000 && swap < 100000000; ++swap) {
    SetOutOfMemoryHandler(swap % 2 ? +[](const char*) { ++g_heard; } : +[](const char*) { g_heard += 2; });
  }
  done = true;
  worker.join();
  EXPECT_GE(g_heard.load(), 2000);
  SetOutOfMemoryHandler(previous);
}

TEST(FreeMesh, EmptiesTheModelAndIsHarmlessTwice) {
  MeshModel model;
  FreeMesh(model);
  ASSERT_EQ(AllocateMesh(model, 4, 2), 0);
  model.nodeCount = 4;
  model.elementCount = 2;
  model.minX = -1;
  FreeMesh(model);
  FreeMesh(model);
  EXPECT_EQ(model.nodeCount, 0);
  EXPECT_EQ(model.elementCount, 0);
  EXPECT_EQ(model.nodes, nullptr);
  EXPECT_EQ(model.elements, nullptr);
  EXPECT_EQ(model.minX, -1);  // the bounds stay
}

}  // namespace
