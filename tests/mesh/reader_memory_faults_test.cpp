#include <gtest/gtest.h>

#include <string>

#include "mesh/mesh_writers.h"
#include "mesh/parallel_chunks.h"
#include "mesh/stl_reader.h"
#include "mesh/threemf_reader.h"
#include "mesh/vrml_reader.h"
#include "mesh_test_support.h"
#include "support/failing_new.h"
#include "support/mesh_fixtures.h"

namespace {

// A strip of triangles long enough that, in small chunks, both threads read.
MeshModel Strip(int count) {
  std::vector<MeshNode> nodes;
  std::vector<std::vector<int32_t>> elements;
  for (int i = 0; i < count + 2; ++i) nodes.push_back({float(i), float(i % 2), 0.5f});
  for (int i = 0; i < count; ++i) elements.push_back({i, i + 1, i + 2});
  return MakeMesh(nodes, elements);
}

// The strip as a 3MF model: an object holding it through a component, placed once.
std::string ThreeMfModelOf(const MeshModel& model) {
  std::string xml = "<model xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources>"
                    "<object id=\"1\"><mesh><vertices>";
  for (int32_t n = 0; n < model.nodeCount; ++n) {
    const MeshNode& p = model.nodes[n];
    xml += "<vertex x=\"" + std::to_string(p.x) + "\" y=\"" + std::to_string(p.y) + "\" z=\"" +
           std::to_string(p.z) + "\"/>";
  }
  xml += "</vertices><triangles>";
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const int32_t* i = model.elements[e].indices;
    xml += "<triangle v1=\"" + std::to_string(i[0]) + "\" v2=\"" + std::to_string(i[1]) + "\" v3=\"" +
           std::to_string(i[2]) + "\"/>";
  }
  return xml + "</triangles></mesh></object><object id=\"2\"><components><component objectid=\"1\"/>"
               "</components></object></resources><build><item objectid=\"2\"/></build></model>";
}

// Every allocation of a read through operator new fails in turn, on whichever
// thread it falls: each failure (but that of starting a helper thread) ends the
// read with result 1, the model empty and the out-of-memory message raised once; the threads are joined (the test goes
// on) and nothing leaks (the sanitizer build checks).
TEST(ReaderMemoryFaults, EveryFailedAllocationEndsTheReadWithTheOutOfMemoryMessage) {
  TempDir dir;
  ScopedModel strip;
  strip.model = Strip(600);
  const std::string stl = dir.File("strip.stl");
  const std::string wrl = dir.File("strip.wrl");
  ASSERT_EQ(WriteStlAscii(stl.c_str(), strip.model), 0);
  ASSERT_EQ(WriteVrml(wrl.c_str(), strip.model), 0);
  const std::string threemf = WriteZip(dir.File("strip.3mf"), {{"3D/3dmodel.model", ThreeMfModelOf(strip.model)}});
  ketmo::SetTextChunkBytesForTesting(4096);

  const struct {
    const char* name;
    std::string path;
    int (*read)(const char*, MeshModel&);
  } reads[] = {
      {"ASCII STL", stl, [](const char* p, MeshModel& m) { return ReadStl(p, m); }},
      {"VRML", wrl, [](const char* p, MeshModel& m) { return ReadVrml(p, m); }},
      {"3MF", threemf, [](const char* p, MeshModel& m) { return Read3mf(p, m); }},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    long failures = 0;
    for (long n = 1;; ++n) {
      OutOfMemoryRecorder messages;
      ScopedModel model;
      FailingNew::FailAllocation(n);
      const int result = r.read(r.path.c_str(), model.model);
      if (!FailingNew::Disarm()) {
        ASSERT_EQ(result, 0);  // every allocation granted: the mesh is read
        EXPECT_EQ(model.model.elementCount, 600);
        EXPECT_EQ(messages.Count(), 0);
        break;
      }
      if (result == 0) {
        // A helper thread that could not be started: the read goes on without it.
        EXPECT_EQ(model.model.elementCount, 600) << "allocation " << n;
        EXPECT_EQ(messages.Count(), 0) << "allocation " << n;
        continue;
      }
      ++failures;
      EXPECT_EQ(result, 1) << "allocation " << n;
      EXPECT_EQ(model.model.nodes, nullptr) << "allocation " << n;
      EXPECT_EQ(model.model.elementCount, 0) << "allocation " << n;
      EXPECT_EQ(messages.Count(), 1) << "allocation " << n;
      EXPECT_EQ(messages.Last(), "ﾒﾓﾘｰ不足です") << "allocation " << n;
    }
    EXPECT_GT(failures, 4);  // the chunks' buffers and summaries were among them
  }
  ketmo::SetTextChunkBytesForTesting(0);
}

}  // namespace
