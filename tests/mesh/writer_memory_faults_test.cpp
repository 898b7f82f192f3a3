#include <gtest/gtest.h>

#include <string>

#include "mesh/mesh_writers.h"
#include "mesh/obj_writer.h"
#include "mesh/off_writer.h"
#include "mesh/ply_writer.h"
#include "mesh/stl_binary_writer.h"
#include "mesh/threemf_writer.h"
#include "mesh_test_support.h"
#include "support/failing_new.h"

namespace {

// Every allocation through operator new fails in turn: each failure is a
// failed save that keeps the old file and leaves no temporary file.
TEST(MeshWriterMemoryFaults, EveryFailedAllocationIsAFailedSave) {
  ScopedModel quad;
  ASSERT_EQ(AllocateMesh(quad.model, 4, 1), 0);
  quad.model.nodeCount = 4;
  quad.model.nodes[1] = {1, 0, 0};
  quad.model.nodes[2] = {1, 1, 0};
  quad.model.nodes[3] = {0, 1, 0};
  quad.model.elementCount = 1;
  quad.model.elements[0] = {{0, 1, 2, 3}, 4};

  using Writer = int (*)(const char*, const MeshModel&);
  const struct {
    const char* name;
    Writer write;
  } writers[] = {{"STL", &WriteStlAscii}, {"VRML", &WriteVrml}, {"binary STL", &WriteStlBinary},
                 {"OBJ", &WriteObj},     {"PLY", &WritePly},   {"OFF", &WriteOff},
                 {"3MF", &Write3mf}};
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    TempDir dir;
    const std::string path = dir.Write("old.dat", "the old content");
    long allocations = 0;
    for (long n = 1;; ++n) {
      FailingNew::FailAllocation(n);
      const int result = w.write(path.c_str(), quad.model);
      if (!FailingNew::Disarm()) {
        EXPECT_EQ(result, 0);  // with every allocation granted, the mesh is written
        break;
      }
      allocations = n;
      EXPECT_EQ(result, 1) << "allocation " << n;
      EXPECT_EQ(ReadFileBytes(path), "the old content") << "allocation " << n;
      EXPECT_EQ(dir.EntryCount(), 1) << "allocation " << n;
    }
    EXPECT_GT(allocations, 0);  // the seam was in use
    EXPECT_NE(ReadFileBytes(path), "the old content");
  }
}

}  // namespace
