/*
 * Checks how the mesh readers deal with a ReadObserver: the progress they report, how they stop
 * when told to, and whether they ask before taking a mesh of a declared size. One strip of 3000
 * triangles is written in seven file kinds, and each test runs once per kind. SetUp writes the
 * file and makes the text chunks small, Read passes it to the matching reader, and the observers
 * keep what they were told for the test to examine. Reports may come from two threads, so
 * RecordingObserver guards its list with a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mesh/mesh_writers.h"
#include "mesh/obj_reader.h"
#include "mesh/off_reader.h"
#include "mesh/ply_reader.h"
#include "mesh/parallel_chunks.h"
#include "mesh/read_observer.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "mesh_test_support.h"
#include "support/mesh_fixtures.h"

namespace {

// Records every report and asks to stop at the report numbered `stopAt` (1-based; 0 never).
class RecordingObserver : public ReadObserver {
 public:
  explicit RecordingObserver(int stopAt = 0) : m_stopAt(stopAt) {}
  bool Continue(double doneShare) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shares.push_back(doneShare);
    // The report just added counts, so with stopAt 3 the first two get true, the third and later
    // ones false.
    return m_stopAt == 0 || int(m_shares.size()) < m_stopAt;
  }
  std::vector<double> Shares() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shares;
  }

 private:
  int m_stopAt;
  std::mutex m_mutex;
  std::vector<double> m_shares;
};

// A strip of `count` triangles, in the three file kinds.
MeshModel Strip(int count) {
  std::vector<MeshNode> nodes;
  std::vector<std::vector<int32_t>> elements;
  // Two more nodes than triangles: 3000 triangles need 3002. Heights run from 0 to 1.5 in
  // quarters, which floats and six-decimal text both hold exactly.
  for (int i = 0; i < count + 2; ++i) nodes.push_back({float(i), float(i % 2), float(i % 7) * 0.25f});
  for (int i = 0; i < count; ++i) elements.push_back({i, i + 1, i + 2});
  return MakeMesh(nodes, elements);
}

// Builds an 80-byte header, the count, then 50 bytes a triangle, 150084 bytes for 3000 triangles.
// The header is blank, so it does not open with the word solid as ASCII STL does. Numbers are
// copied as they lie in memory, which fits the format on a little-endian machine.
std::string BinaryStlOf(const MeshModel& model) {
  std::string bytes(80, ' ');
  const uint32_t count = uint32_t(model.elementCount);
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  for (int32_t e = 0; e < model.elementCount; ++e) {
    float record[12] = {0, 0, 1};
    for (int c = 0; c < 3; ++c) {
      const MeshNode& node = model.nodes[model.elements[e].indices[c]];
      // Corner c starts at float 3 + 3c, after the normal: corner 2 fills floats 9 to 11. Shared
      // nodes are written again for each triangle.
      record[3 + 3 * c] = node.x;
      record[4 + 3 * c] = node.y;
      record[5 + 3 * c] = node.z;
    }
    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    bytes.append(2, '\0');
  }
  return bytes;
}

// The model as PLY (ASCII or binary, of triangles) or as OFF.
std::string PlyOf(const MeshModel& model, bool binary) {
  std::string out = std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") + " 1.0\n" +
                    "element vertex " + std::to_string(model.nodeCount) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    std::to_string(model.elementCount) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (int32_t n = 0; n < model.nodeCount; ++n) {
    const float xyz[3] = {float(model.nodes[n].x), float(model.nodes[n].y), float(model.nodes[n].z)};
    if (binary) {
      out.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    } else {
      out += std::to_string(xyz[0]) + " " + std::to_string(xyz[1]) + " " + std::to_string(xyz[2]) + "\n";
    }
  }
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const int32_t* i = model.elements[e].indices;
    if (binary) {
      // One byte for the list's length, as the header's uchar says, then three 4-byte indices: 13
      // bytes a face.
      out += '\3';
      out.append(reinterpret_cast<const char*>(i), 3 * sizeof(int32_t));
    } else {
      out += "3 " + std::to_string(i[0]) + " " + std::to_string(i[1]) + " " + std::to_string(i[2]) + "\n";
    }
  }
  return out;
}

std::string OffOf(const MeshModel& model) {
  std::string out = "OFF\n" + std::to_string(model.nodeCount) + " " + std::to_string(model.elementCount) + " 0\n";
  for (int32_t n = 0; n < model.nodeCount; ++n) {
    out += std::to_string(model.nodes[n].x) + " " + std::to_string(model.nodes[n].y) + " " +
           std::to_string(model.nodes[n].z) + "\n";
  }
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const int32_t* i = model.elements[e].indices;
    out += "3 " + std::to_string(i[0]) + " " + std::to_string(i[1]) + " " + std::to_string(i[2]) + "\n";
  }
  return out;
}

enum class Kind { kAsciiStl, kBinaryStl, kVrml, kObj, kAsciiPly, kBinaryPly, kOff };

struct Case {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
  // must differ from case to case.
  const char* name;
  Kind kind;
};

class ReadObserverTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    MeshModel strip = Strip(3000);
    const Kind kind = GetParam().kind;
    // PLY and OFF get the STL name here only until Write returns their own path below.
    m_path = m_dir.File(kind == Kind::kVrml ? "strip.wrl" : kind == Kind::kObj ? "strip.obj" : "strip.stl");
    switch (GetParam().kind) {
      case Kind::kAsciiStl: ASSERT_EQ(WriteStlAscii(m_path.c_str(), strip), 0); break;
      case Kind::kBinaryStl: m_dir.Write("strip.stl", BinaryStlOf(strip)); break;
      case Kind::kVrml: ASSERT_EQ(WriteVrml(m_path.c_str(), strip), 0); break;
      case Kind::kObj: m_dir.Write("strip.obj", ObjText(strip)); break;
      case Kind::kAsciiPly: m_path = m_dir.Write("strip.ply", PlyOf(strip, false)); break;
      case Kind::kBinaryPly: m_path = m_dir.Write("strip.ply", PlyOf(strip, true)); break;
      case Kind::kOff: m_path = m_dir.Write("strip.off", OffOf(strip)); break;
    }
    FreeMesh(strip);
    // Small chunks, so that the text passes report many times from both threads.
    ketmo::SetTextChunkBytesForTesting(8192);
  }
  // The chunk size is set outside the fixture and would otherwise stay small for tests run later.
  void TearDown() override { ketmo::SetTextChunkBytesForTesting(0); }

  // Both STL kinds go to ReadStl by path alone, so the reader must tell ASCII from binary by
  // itself.
  int Read(MeshModel& model, ReadObserver* observer) {
    switch (GetParam().kind) {
      case Kind::kVrml: return ReadVrml(m_path.c_str(), model, observer);
      case Kind::kObj: return ReadObj(m_path.c_str(), model, observer);
      case Kind::kAsciiPly:
      case Kind::kBinaryPly: return ReadPly(m_path.c_str(), model, observer);
      case Kind::kOff: return ReadOff(m_path.c_str(), model, observer);
      default: return ReadStl(m_path.c_str(), model, observer);
    }
  }

  TempDir m_dir;
  std::string m_path;
};

// Reads the file without an observer and then with one. The order of the shares is not checked,
// only their range and that the highest is 1, since two threads may deliver theirs out of turn.
TEST_P(ReadObserverTest, ReportsGrowingSharesUpToTheWholeAndReadsTheSameMesh) {
  ScopedModel plain, observed;
  ASSERT_EQ(Read(plain.model, nullptr), 0);
  RecordingObserver observer;
  ASSERT_EQ(Read(observed.model, &observer), 0);

  const std::vector<double> shares = observer.Shares();
  ASSERT_GE(shares.size(), 3u);
  double highest = 0;
  for (double share : shares) {
    EXPECT_GT(share, 0.0);
    EXPECT_LE(share, 1.0);
    highest = std::max(highest, share);
  }
  EXPECT_DOUBLE_EQ(highest, 1.0);

  ASSERT_EQ(observed.model.nodeCount, plain.model.nodeCount);
  ASSERT_EQ(observed.model.elementCount, plain.model.elementCount);
  // Compared byte for byte, so that even a rounding difference or a changed node order shows. The
  // counts are asserted first because they set how far memcmp reads.
  EXPECT_EQ(std::memcmp(observed.model.nodes, plain.model.nodes, sizeof(MeshNode) * size_t(plain.model.nodeCount)), 0);
  EXPECT_EQ(std::memcmp(observed.model.elements, plain.model.elements,
                        sizeof(MeshElement) * size_t(plain.model.elementCount)),
            0);
}

// A full read first counts the reports, which places the stops: with 10 reports they fall at 1, 6
// and 10. The last stop relies on every read making as many reports as the counting one, and shows
// that even then the mesh is discarded. One report beyond the stop is allowed, for a piece already
// under way on another thread.
TEST_P(ReadObserverTest, AStopRequestInEitherPassCancelsWithTheModelEmpty) {
  RecordingObserver counter;
  ScopedModel counted;
  ASSERT_EQ(Read(counted.model, &counter), 0);
  const int reports = int(counter.Shares().size());

  // The first report falls in the first pass, the last ones in the second.
  for (int stopAt : {1, reports / 2 + 1, reports}) {
    SCOPED_TRACE(stopAt);
    RecordingObserver observer(stopAt);
    ScopedModel model;
    EXPECT_EQ(Read(model.model, &observer), kReadCancelled);
    EXPECT_EQ(model.model.nodeCount, 0);
    EXPECT_EQ(model.model.elementCount, 0);
    EXPECT_EQ(model.model.nodes, nullptr);
    EXPECT_EQ(model.model.elements, nullptr);
    // Pieces not yet begun are skipped once the stop was asked for.
    EXPECT_LE(int(observer.Shares().size()), stopAt + 1);
  }
}

// Records the sizes it is asked to admit, and admits them or not.
class SizeJudge : public ReadObserver {
 public:
  explicit SizeJudge(bool admit) : m_admit(admit) {}
  // Lets every report pass, so that a cancelled read can come only from the answer of Admits.
  bool Continue(double) override { return true; }
  bool Admits(const DeclaredSize& size) override {
    asked.push_back(size);
    return m_admit;
  }
  std::vector<DeclaredSize> asked;

 private:
  bool m_admit;
};

// A file whose header or record count declares its mesh is refused, when the
// caller will not take a mesh that large, before any storage is taken; the
// text formats tell their size only as they are read.
TEST_P(ReadObserverTest, AReaderAsksOnceWhetherTheSizeTheFileDeclaresIsTakenBeforeReadingIt) {
  const Kind kind = GetParam().kind;
  const bool declares = kind == Kind::kBinaryStl || kind == Kind::kAsciiPly || kind == Kind::kBinaryPly ||
                        kind == Kind::kOff;
  // The strip's 3002 shared nodes; a binary STL's facets have three each.
  const uint64_t nodes = kind == Kind::kBinaryStl ? 9000 : 3002;
  for (bool admit : {true, false}) {
    SCOPED_TRACE(admit ? "admitted" : "refused");
    SizeJudge judge(admit);
    ScopedModel model;
    const int result = Read(model.model, &judge);
    // VRML, OBJ and ASCII STL never put a size to the judge, so they read through even when it
    // would refuse.
    if (!declares) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(judge.asked.empty());
      continue;
    }
    ASSERT_EQ(judge.asked.size(), 1u);
    EXPECT_EQ(judge.asked[0].nodes, nodes);
    EXPECT_EQ(judge.asked[0].elements, 3000u);
    // Refusing a size ends the read with the same result as a stop request.
    EXPECT_EQ(result, admit ? 0 : kReadCancelled);
    EXPECT_EQ(model.model.elementCount, admit ? 3000 : 0);
    EXPECT_EQ(model.model.nodes == nullptr, !admit);
  }
}

// The last argument names each run after its case, in place of the number it would otherwise get.
INSTANTIATE_TEST_SUITE_P(Kinds, ReadObserverTest,
                         ::testing::Values(Case{"AsciiStl", Kind::kAsciiStl}, Case{"BinaryStl", Kind::kBinaryStl},
                                           Case{"Vrml", Kind::kVrml}, Case{"Obj", Kind::kObj},
                                           Case{"AsciiPly", Kind::kAsciiPly},
                                           Case{"BinaryPly", Kind::kBinaryPly}, Case{"Off", Kind::kOff}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
