/*
 * Writes small OFF texts to a temporary directory, reads them back and compares the mesh with one
 * built directly from the same nodes and faces. The good files all describe five vertices and four
 * faces, so one list of expected elements serves them. The bad files must return 1, leave the
 * model empty and name the problem. Two further tests cut a good file after each number of bytes
 * and read a long run of mixed faces with several chunk sizes. Expected elements come from
 * ElementsOfFace and WriteFaceElements, so what is checked is the reading, not how a polygon is
 * cut.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/off_reader.h"
#include "mesh/parallel_chunks.h"
#include "mesh/polygon_faces.h"
#include "mesh_test_support.h"

namespace {

// The pointers must be null as well as the counts zero, so that a failed read leaves its caller
// nothing to free.
bool IsEmpty(const MeshModel& m) { return m.nodeCount == 0 && m.elementCount == 0 && !m.nodes && !m.elements; }

const std::vector<MeshNode> kNodes = {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 1.5}, {1, 4, 1}};
// Triangle, quadrilateral, pentagon (three triangles); a face of two corners is skipped.
const std::vector<std::vector<int32_t>> kFaces = {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 4, 3}};

std::vector<MeshElement> ExpectedElements() {
  std::vector<MeshElement> out;
  for (const auto& face : kFaces) {
    // WriteFaceElements writes through a bare pointer, so the vector needs its full size
    // beforehand: three elements for the pentagon.
    std::vector<MeshElement> elements(size_t(ketmo::ElementsOfFace(int64_t(face.size()))));
    ketmo::WriteFaceElements(kNodes.data(), face.data(), int32_t(face.size()), elements.data());
    out.insert(out.end(), elements.begin(), elements.end());
  }
  return out;
}

// Used under several keywords, so values after the three coordinates or after the corners must be
// passed over whatever the keyword announces. Of "0 2 1.5 0.1 0.2 0.3 1" the vertex takes 0, 2 and
// 1.5. The face "2 3 4" has two corners and counts as skipped.
const char* const kBody =
    "0 0 0\n2 0 0 # a comment after a vertex\n\n2 2 1 0 0 1\n0 2 1.5 0.1 0.2 0.3 1\n# a whole-line comment\n"
    "1 4 1\n3 0 1 2\n4 0 1 2 3 255 0 0\n2 3 4\n5 0 1 2 4 3 0.5 0.5 0.5 1.0\n";

struct GoodCase {
  const char* name;
  std::string file;
};

// The third count may be 0, 12 or absent without changing the result. In the last case a # ends a
// value with no space before it, so "3#d 7" is the corner 3 and the 7 is comment text.
const GoodCase kGoodCases[] = {
    {"counts on the next line", std::string("OFF\n5 4 0\n") + kBody},
    {"counts on the keyword line", std::string("OFF 5 4 12\n") + kBody},
    {"comments and blank lines before", std::string("# made by hand\n\nOFF\n# counts next\n5 4\n") + kBody},
    {"COFF with CR LF", "COFF\r\n5 4 0\r\n0 0 0\r\n2 0 0\r\n2 2 1\r\n0 2 1.5\r\n1 4 1\r\n3 0 1 2 1 0 0 1\r\n"
                        "4 0 1 2 3\r\n2 3 4\r\n5 0 1 2 4 3\r\n"},
    {"NOFF", std::string("NOFF\n5 4 0\n") + kBody},
    {"CNOFF", std::string("CNOFF\n5 4 0\n") + kBody},
    {"STOFF", std::string("STOFF\n5 4 0\n") + kBody},
    {"comments right after values", "OFF\n5 4#counts\n0 0 0#a\n2 0 0\n2 2 1#b\n0 2 1.5\n1 4 1\n3 0 1 2#c\n"
                                    "4 0 1 2 3#\n2 3 4#\n5 0 1 2 4 3#d 7\n"},
};

class OffGoodFiles : public ::testing::TestWithParam<GoodCase> {};

TEST_P(OffGoodFiles, ReadAsTheirMesh) {
  TempDir dir;
  const std::string path = dir.Write("mesh.off", GetParam().file);
  ScopedModel model;
  MeshReadReport report;
  // An assertion rather than an expectation, because the checks below index arrays that a failed
  // read would not have filled. The same holds for the two count checks that follow.
  ASSERT_EQ(ReadOff(path.c_str(), model.model, nullptr, &report), 0) << report.problem;
  EXPECT_EQ(report.skippedFaces, 1);
  ASSERT_EQ(model.model.nodeCount, 5);
  for (size_t n = 0; n < kNodes.size(); ++n) {
    EXPECT_EQ(model.model.nodes[n].x, kNodes[n].x);
    EXPECT_EQ(model.model.nodes[n].y, kNodes[n].y);
    EXPECT_EQ(model.model.nodes[n].z, kNodes[n].z);
  }
  // The order of the elements matters too: they are compared one by one in the order of the faces
  // in the file.
  const std::vector<MeshElement> expected = ExpectedElements();
  ASSERT_EQ(model.model.elementCount, int32_t(expected.size()));
  for (size_t e = 0; e < expected.size(); ++e) {
    ASSERT_EQ(model.model.elements[e].cornerCount, expected[e].cornerCount);
    for (int c = 0; c < expected[e].cornerCount; ++c) {
      EXPECT_EQ(model.model.elements[e].indices[c], expected[e].indices[c]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, OffGoodFiles, ::testing::ValuesIn(kGoodCases),
                         [](const ::testing::TestParamInfo<GoodCase>& info) {
                           std::string name;
                           // Parameter names in GoogleTest may not hold spaces or punctuation, so
                           // "COFF with CR LF" becomes COFF_with_CR_LF. Two names that differ only
                           // in such characters would collide.
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

struct BadCase {
  const char* name;
  std::string file;
  // A part of the expected message; the rest of the wording is free to change.
  const char* problem;
};

// Vertices and faces are numbered from 0 in the messages: with 4 vertices declared and 3 given,
// the missing one is "vertex 3 of 4". In the short vertex case the line "1 0" must be reported as
// vertex 1 and not completed with a number from the next line.
const BadCase kBadCases[] = {
    {"no keyword", "5 4 0\n0 0 0\n", "does not begin with OFF"},
    {"4OFF", "4OFF\n1 0 0\n0 0 0 0\n", "4OFF"},
    {"nOFF", "nOFF\n3\n1 0 0\n0 0 0\n", "nOFF"},
    {"binary", "OFF BINARY\n", "binary"},
    {"no counts", "OFF\n", "counts"},
    {"negative count", "OFF\n-3 0 0\n", "negative"},
    {"huge count", "OFF\n99999999999 1 0\n0 0 0\n", "more than the file holds"},
    {"vertex count lies", "OFF\n4 0 0\n0 0 0\n1 0 0\n0 1 0\n", "vertex 3 of 4: the data ends"},
    {"face count lies", "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "face 1 of 2: the data ends"},
    {"short vertex", "OFF\n3 1 0\n0 0 0\n1 0\n0 1 0\n3 0 1 2\n", "vertex 1 of 3: fewer than three"},
    {"index beyond", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", "face 0: index 3 beyond the 3 vertices"},
    {"negative index", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n", "index -1"},
    {"too few corners", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2\n", "fewer corners"},
    {"not a count", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\nthree 0 1 2\n", "face 0: corner count 'three' is not a number"},
    {"nan", "OFF\n3 0 0\n0 0 0\n1 nan 0\n0 1 0\n", "vertex 1 of 3: a coordinate that is not a finite number"},
    {"inf", "OFF\n3 0 0\n0 0 0\n1 0 0\n0 1 -inf\n", "vertex 2 of 3"},
    {"no vertices", "OFF\n0 0 0\n", "no vertices"},
};

class OffBadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(OffBadFiles, FailWithTheModelEmptyAndSayWhy) {
  TempDir dir;
  const std::string path = dir.Write("bad.off", GetParam().file);
  // A plain model is enough here, since a failed read must leave it without arrays.
  MeshModel model;
  MeshReadReport report;
  EXPECT_EQ(ReadOff(path.c_str(), model, nullptr, &report), 1);
  EXPECT_TRUE(IsEmpty(model));
  EXPECT_NE(report.problem.find(GetParam().problem), std::string::npos) << report.problem;
}

INSTANTIATE_TEST_SUITE_P(Hostile, OffBadFiles, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

TEST(OffReader, EveryCutOfAFileEitherFailsCleanlyOrReadsAllItsFaces) {
  const std::string whole = std::string("OFF\n5 4 0\n") + kBody;
  TempDir dir;
  // Starts with the empty file and stops one byte before the whole one.
  for (size_t size = 0; size < whole.size(); ++size) {
    const std::string path = dir.Write("cut.off", whole.substr(0, size));
    ScopedModel model;
    MeshReadReport report;
    const int result = ReadOff(path.c_str(), model.model, nullptr, &report);
    if (result == 1) {
      EXPECT_TRUE(IsEmpty(model.model)) << size;
      EXPECT_FALSE(report.problem.empty()) << size;
    } else {
      // Only the last face's trailing colour values may be cut off.
      ASSERT_EQ(result, 0) << size;
      // Each index in the body is a single digit, so a cut can remove an index but cannot shorten
      // it to another valid one. Success therefore means that the last face's five corners were
      // all there.
      EXPECT_EQ(model.model.elementCount, int32_t(ExpectedElements().size())) << size;
    }
  }
}

}  // namespace

namespace {

// Faces of every kind in a run long enough that small chunks cut it anywhere:
// those of three or four corners are written as they are read, the others
// (cut into triangles, skipped) move the elements after them.
TEST(OffReader, ChunkBordersAnywhereGiveTheMeshOfOneChunk) {
  const std::vector<std::vector<int32_t>> shapes = {{0, 1, 2}, {1, 2, 3, 0}, {2, 4}, {0, 1, 2, 4, 3},
                                                     {4, 3, 2}, {0, 1, 2, 4, 3, 1}, {}, {3, 2, 1, 0}};
  std::string text = "OFF\n5 200 0\n";
  for (const MeshNode& n : kNodes) {
    // std::to_string writes six decimals, which holds these coordinates exactly: 1.5 becomes
    // 1.500000.
    text += std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z) + "\n";
  }
  std::vector<MeshElement> expected;
  int64_t skipped = 0;
  for (int f = 0; f < 200; ++f) {
    // As 7 and 8 share no factor, f * 7 % 8 visits the shapes in the order 0, 7, 6, 5, 4, 3, 2, 1
    // and takes each 25 times in 200 faces.
    const std::vector<int32_t>& face = shapes[size_t(f * 7 % 8)];
    text += std::to_string(face.size());
    for (int32_t c : face) text += " " + std::to_string(c);
    // Every fifth face is followed by CR LF, a blank line and a comment, so chunk borders can also
    // fall where there is no face. As 5 and 8 share no factor, each shape gets such an ending.
    text += f % 5 == 0 ? "\r\n\n# between faces\n" : "\n";
    std::vector<MeshElement> elements(size_t(ketmo::ElementsOfFace(int64_t(face.size()))));
    ketmo::WriteFaceElements(kNodes.data(), face.data(), int32_t(face.size()), elements.data());
    expected.insert(expected.end(), elements.begin(), elements.end());
    // Two of the eight shapes have fewer than three corners, which makes 50 skipped faces in all.
    skipped += face.size() < 3;
  }
  TempDir dir;
  const std::string path = dir.Write("mixed.off", text);
  // A vertex line such as "0.000000 0.000000 0.000000" takes 27 bytes with its line end, so chunks
  // of 17 bytes are shorter than one line.
  for (uint64_t chunk : {uint64_t{0}, uint64_t{17}, uint64_t{64}, uint64_t{301}}) {
    SCOPED_TRACE(chunk);
    ketmo::SetTextChunkBytesForTesting(chunk);
    ScopedModel model;
    MeshReadReport report;
    ASSERT_EQ(ReadOff(path.c_str(), model.model, nullptr, &report), 0) << report.problem;
    EXPECT_EQ(report.skippedFaces, skipped);
    ASSERT_EQ(model.model.elementCount, int32_t(expected.size()));
    for (size_t e = 0; e < expected.size(); ++e) {
      ASSERT_EQ(model.model.elements[e].cornerCount, expected[e].cornerCount) << e;
      for (int c = 0; c < expected[e].cornerCount; ++c) {
        EXPECT_EQ(model.model.elements[e].indices[c], expected[e].indices[c]) << e;
      }
    }
  }
  // The chunk size is kept outside the reader's arguments and outlives this test, so it is put
  // back to 0 for the tests that run later.
  ketmo::SetTextChunkBytesForTesting(0);
}

}  // namespace
