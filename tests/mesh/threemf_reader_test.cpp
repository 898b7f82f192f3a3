/*
 * Builds small 3MF packages in temporary directories, reads them with Read3mf and checks the model
 * and the report. The text helpers nest: Triangle, Strip and Components write objects, Item writes
 * build entries, Model wraps both, and WriteModel zips the result together with a relationships
 * part. The tests go from placement and parts found by path to refused packages, large builds and
 * progress. In the last two, an observer handed to Read3mf records what it is told and can end the
 * reading.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mesh/read_observer.h"
#include "mesh/threemf_reader.h"
#include "mesh_test_support.h"

namespace {

using Parts = ZipParts;

// A model document around the given resources and build.
std::string Model(const std::string& resources, const std::string& build, const std::string& unit = "") {
  // The prefix p is bound here because Component writes its path as p:path, so a component with a
  // path needs this wrapper. An empty unit leaves the attribute out altogether, and the reader has
  // to fall back on its default.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<model xml:lang=\"en-US\" xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
         "xmlns:p=\"http://schemas.microsoft.com/3dmanufacturing/production/2015/06\"" +
         (unit.empty() ? "" : " unit=\"" + unit + "\"") +
         ">\n <metadata name=\"Title\">seed</metadata>\n <resources>\n" + resources + " </resources>\n <build>\n" +
         build + " </build>\n</model>\n";
}

// One triangle (1,0,0) (0,2,0) (0,0,3) as object `id`, and a colour group that must be passed over.
std::string Triangle(int id, double shift = 0) {
  auto v = [](double x, double y, double z) {
    return "    <vertex x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" z=\"" + std::to_string(z) +
           "\"/>\n";
  };
  // Only the first vertex's x moves with the shift, so node 0 shows which of several triangles was
  // read: a shift of 7 gives x = 8.
  return "  <object id=\"" + std::to_string(id) + "\" type=\"model\" pid=\"9\" pindex=\"0\"><mesh><vertices>\n" +
         v(1 + shift, 0, 0) + v(0, 2, 0) + v(0, 0, 3) +
         "  </vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\" p1=\"0\"/></triangles></mesh></object>\n";
}

std::string Item(int id, const std::string& transform = "") {
  // An empty transform leaves the attribute out instead of writing an empty one, so plain items
  // also test placement without any transform.
  return "  <item objectid=\"" + std::to_string(id) + "\"" +
         (transform.empty() ? "" : " transform=\"" + transform + "\"") + "/>\n";
}

std::string Components(int id, const std::string& components) {
  return "  <object id=\"" + std::to_string(id) + "\"><components>" + components + "</components></object>\n";
}

std::string Component(int id, const std::string& transform = "", const std::string& path = "") {
  return "<component objectid=\"" + std::to_string(id) + "\"" +
         (transform.empty() ? "" : " transform=\"" + transform + "\"") +
         (path.empty() ? "" : " p:path=\"" + path + "\"") + "/>";
}

std::string WritePackage(const TempDir& dir, const Parts& parts, bool store = false) {
  // The name is fixed, so a second package in the same directory takes the place of the first.
  // Whoever needs the earlier one's bytes must read them before writing again.
  return WriteZip(dir.File("package.3mf"), parts, store);
}

std::string WriteModel(const TempDir& dir, const std::string& model) {
  return WritePackage(dir, {{"_rels/.rels", kPackageRelationships}, {"3D/3dmodel.model", model}});
}

void ExpectNode(const MeshModel& model, int32_t n, double x, double y, double z) {
  // A failed ASSERT leaves only this helper, not the calling test, but it keeps the lines below
  // from reading past the last node.
  ASSERT_LT(n, model.nodeCount);
  EXPECT_DOUBLE_EQ(model.nodes[n].x, x) << "node " << n;
  EXPECT_DOUBLE_EQ(model.nodes[n].y, y) << "node " << n;
  EXPECT_DOUBLE_EQ(model.nodes[n].z, z) << "node " << n;
}

TEST(ThreeMfReaderTest, ReadsOneObjectWithItsNodesAndTriangleAndTheDefaultUnit) {
  TempDir dir;
  ScopedModel scoped;
  MeshReadReport report;
  const std::string path = WriteModel(dir, Model(Triangle(1), Item(1)));
  ASSERT_EQ(Read3mf(path.c_str(), scoped.model, nullptr, &report), 0) << report.problem;
  const MeshModel& m = scoped.model;
  ASSERT_EQ(m.nodeCount, 3);
  ASSERT_EQ(m.elementCount, 1);
  ExpectNode(m, 0, 1, 0, 0);
  ExpectNode(m, 2, 0, 0, 3);
  EXPECT_EQ(m.elements[0].cornerCount, 3);
  EXPECT_EQ(std::vector<int32_t>(m.elements[0].indices, m.elements[0].indices + 3), (std::vector<int32_t>{0, 1, 2}));
  // The bounds are filled in by the read as well: the greatest z is that of the vertex (0,0,3).
  EXPECT_DOUBLE_EQ(m.maxZ, 3);
  EXPECT_EQ(report.unit, "millimeter");
  EXPECT_EQ(report.problem, "");
}

// The last row is the shift and points multiply from the left: (1,0,0) goes
// to (m00 + m30, m01 + m31, m02 + m32). Taken by columns it would not.
TEST(ThreeMfReaderTest, PlacesBuildItemsWithPointsAsRowsAndTwoItemsGiveTwoCopies) {
  TempDir dir;
  ScopedModel scoped;
  MeshReadReport report;
  // The twelve numbers are four rows of three: (0,1,0), (-1,0,0), (0,0,1) and the shift
  // (10,20,30). The point (0,2,0) takes twice the second row, (-2,0,0), and with the shift becomes
  // (8,20,30).
  const std::string turn = "0 1 0 -1 0 0 0 0 1 10 20 30";
  const std::string path = WriteModel(dir, Model(Triangle(1), Item(1, turn) + Item(1, "1 0 0 0 1 0 0 0 1 0 0 -5")));
  ASSERT_EQ(Read3mf(path.c_str(), scoped.model, nullptr, &report), 0) << report.problem;
  const MeshModel& m = scoped.model;
  ASSERT_EQ(m.nodeCount, 6);
  ASSERT_EQ(m.elementCount, 2);
  ExpectNode(m, 0, 10, 21, 30);  // (1,0,0) turned a quarter about z, then shifted
  ExpectNode(m, 1, 8, 20, 30);   // (0,2,0)
  ExpectNode(m, 2, 10, 20, 33);
  ExpectNode(m, 5, 0, 0, -2);  // the second copy's own nodes
  EXPECT_EQ(std::vector<int32_t>(m.elements[1].indices, m.elements[1].indices + 3), (std::vector<int32_t>{3, 4, 5}));
  // The bounds span both copies: the least x, 0, comes from the second copy and the greatest y,
  // 21, from the first.
  EXPECT_DOUBLE_EQ(m.minX, 0);
  EXPECT_DOUBLE_EQ(m.maxY, 21);
}

// A component is placed inside its object, which the item places: the
// component's transform first, then the item's.
TEST(ThreeMfReaderTest, NestedComponentsComposeInnerTransformsFirst) {
  TempDir dir;
  ScopedModel scoped;
  MeshReadReport report;
  const std::string twice = "2 0 0 0 2 0 0 0 2 0 0 0";
  // Object 2 places the triangle twice, once doubled, and object 3 lifts object 2 by 100 in y. So
  // (1,0,0) becomes (2,0,0), then (2,100,0), and with the item's shift (7,100,0). In the reverse
  // order the doubling would take in the shifts too and give (12,200,0).
  const std::string resources = Triangle(1) + Components(2, Component(1, twice) + Component(1)) +
                                Components(3, Component(2, "1 0 0 0 1 0 0 0 1 0 100 0"));
  const std::string path = WriteModel(dir, Model(resources, Item(3, "1 0 0 0 1 0 0 0 1 5 0 0")));
  ASSERT_EQ(Read3mf(path.c_str(), scoped.model, nullptr, &report), 0) << report.problem;
  const MeshModel& m = scoped.model;
  ASSERT_EQ(m.nodeCount, 6);
  ASSERT_EQ(m.elementCount, 2);
  ExpectNode(m, 0, 7, 100, 0);  // (1,0,0) doubled, lifted in object 3, shifted by the item
  ExpectNode(m, 1, 5, 104, 0);
  ExpectNode(m, 3, 6, 100, 0);  // the second component, undoubled
}

// A mirroring placement turns a copy inside out unless its corners are taken
// in the other order; two mirrors undo each other.
TEST(ThreeMfReaderTest, MirroredCopiesKeepFacingOutward) {
  // Negates x, which gives the matrix a determinant of -1. Corners are expected as 2, 1, 0 where
  // the determinant of the whole chain is negative. The quarter turn has determinant 1 and two
  // mirrors multiply to 1, so both keep 0, 1, 2. The -2 in the last case scales as well and still
  // counts as a mirror.
  const std::string mirror = "-1 0 0 0 1 0 0 0 1 0 0 0";
  const struct {
    const char* name;
    std::string resources, build;
    std::vector<int32_t> corners;
  } cases[] = {
      {"an item mirrored", Triangle(1), Item(1, mirror), {2, 1, 0}},
      {"an item turned, not mirrored", Triangle(1), Item(1, "0 1 0 -1 0 0 0 0 1 0 0 0"), {0, 1, 2}},
      {"a mirrored component in a mirrored item", Triangle(1) + Components(2, Component(1, mirror)), Item(2, mirror),
       {0, 1, 2}},
      {"a mirrored component in a plain item", Triangle(1) + Components(2, Component(1, "1 0 0 0 -2 0 0 0 1 0 0 0")),
       Item(2), {2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScopedModel scoped;
    MeshReadReport report;
    const std::string path = WriteModel(dir, Model(c.resources, c.build));
    ASSERT_EQ(Read3mf(path.c_str(), scoped.model, nullptr, &report), 0) << report.problem;
    ASSERT_EQ(scoped.model.elementCount, 1);
    const MeshElement& e = scoped.model.elements[0];
    EXPECT_EQ(std::vector<int32_t>(e.indices, e.indices + 3), c.corners);
  }
}

TEST(ThreeMfReaderTest, ComponentsTakeObjectsFromOtherPartsByTheirPath) {
  TempDir dir;
  ScopedModel scoped;
  MeshReadReport report;
  // Both parts have an object 1. The one here is shifted by 50, so a reader that ignored the path
  // would give node 0 an x of 51 instead of 1. Only this part states a unit, and that unit must be
  // the one reported.
  const std::string root =
      Model(Triangle(1, 50) + Components(2, Component(1, "", "/3D/Objects/object_1.model")), Item(2), "inch");
  const std::string path = WritePackage(
      dir, {{"_rels/.rels", kPackageRelationships}, {"3D/3dmodel.model", root}, {"3D/Objects/object_1.model", Model(Triangle(1), "")}});
  ASSERT_EQ(Read3mf(path.c_str(), scoped.model, nullptr, &report), 0) << report.problem;
  ASSERT_EQ(scoped.model.nodeCount, 3);
  ExpectNode(scoped.model, 0, 1, 0, 0);  // object 1 of the other part, not of the model part
  EXPECT_EQ(report.unit, "inch");
}

TEST(ThreeMfReaderTest, FindsTheModelPartThroughTheRelationshipsOrByItsUsualName) {
  struct Case {
    const char* name;
    Parts parts;
    double firstX;
  };
  const std::string elsewhere = "<Relationships><Relationship Target=\"/3D/Other.model\" "
                                "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>"
                                "</Relationships>";
  // firstX is 1 plus the shift of the triangle that should be read, and the wrong candidates have
  // other shifts: 8 against 1 in the first case, 6 against 51 in the last. The last case needs
  // decoding in two places, the relationship's target and the component's path, where %20 is a
  // space and %2B a plus sign.
  const std::vector<Case> cases = {
      {"relationships name another part",
       {{"_rels/.rels", elsewhere}, {"3D/3dmodel.model", Model(Triangle(1), Item(1))},
        {"3D/Other.model", Model(Triangle(1, 7), Item(1))}},
       8},
      {"no relationships", {{"3D/3dmodel.model", Model(Triangle(1, 3), Item(1))}}, 4},
      {"a percent-encoded target and a component's percent-encoded path",
       {{"_rels/.rels", "<Relationships><Relationship Target=\"/3D/Print%20job.model\" "
                        "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>"},
        {"3D/Print job.model",
         Model(Triangle(1, 50) + Components(2, Component(1, "", "/3D/Objects/Cube%20A%2B.model")), Item(2))},
        {"3D/Objects/Cube A+.model", Model(Triangle(1, 5), "")}},
       6},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ScopedModel scoped;
    MeshReadReport report;
    const std::string path = WritePackage(dir, c.parts);
    ASSERT_EQ(Read3mf(path.c_str(), scoped.model, nullptr, &report), 0) << c.name << ": " << report.problem;
    ExpectNode(scoped.model, 0, c.firstX, 0, 0);
  }
}

// A zip whose first part records a size far beyond what its few compressed
// bytes can inflate to, in both headers.
std::string WithRecordedSize(std::string zip, uint32_t size) {
  // A local header opens with PK 3 4 and a central directory entry with PK 1 2. find takes the
  // first of each, which is how the change lands on the first part.
  for (const char* signature : {"PK\x03\x04", "PK\x01\x02"}) {
    const size_t at = zip.find(signature);
    // The uncompressed size is 22 bytes into a local header but 24 into a central entry, which has
    // one more two-byte field ahead of it. The third signature byte tells the two apart.
    const size_t field = at + (signature[2] == 3 ? 22 : 24);
    // The bytes are copied in the machine's own order, which agrees with the zip format's on a
    // little-endian machine.
    std::memcpy(&zip[field], &size, 4);
  }
  return zip;
}

std::string EntityBomb() {
  std::string doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE model [\n <!ENTITY a0 \"lol\">\n";
  // Each entity from a1 to a9 repeats the one before it ten times, so a9 would unfold to 10^9
  // times "lol", three billion characters, from less than a kilobyte of text.
  for (int i = 1; i < 10; ++i) {
    doctype += " <!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doctype += "&a" + std::to_string(i - 1) + ";";
    doctype += "\">\n";
  }
  return doctype + "]>\n<model><metadata name=\"x\">&a9;</metadata></model>\n";
}

// Object 1, then `levels` objects each placing `copies` of the one below; the
// build places the last: copies^levels copies of object 1.
std::string NestedCopies(const std::string& first, int copies, int levels) {
  // The text in first must define object 1, because level 2 places it. With 4 copies and 10
  // levels, objects 2 to 11 hold 40 component entries and stand for 4^10 = 1048576 copies.
  std::string resources = first;
  for (int level = 2; level <= levels + 1; ++level) {
    std::string components;
    for (int k = 0; k < copies; ++k) components += Component(level - 1);
    resources += Components(level, components);
  }
  return Model(resources, Item(levels + 1));
}

// Ten copies of the one below, ten levels deep: 10^10 triangles from a few lines.
std::string NestedBomb() { return NestedCopies(Triangle(1), 10, 10); }

// Object `id`: `count` triangles, all on the same three vertices, which
// deflate to almost nothing.
std::string RepeatedTriangle(int id, int count) {
  std::string triangles;
  for (int t = 0; t < count; ++t) triangles += "<triangle v1=\"0\" v2=\"1\" v3=\"2\"/>\n";
  return "  <object id=\"" + std::to_string(id) + "\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
         "<vertex x=\"1\" y=\"0\" z=\"0\"/><vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles>\n" +
         triangles + "</triangles></mesh></object>\n";
}

TEST(ThreeMfReaderTest, RefusesBrokenAndHostilePackagesWithAProblemAndAnEmptyModel) {
  struct Case {
    const char* name;
    std::string file;  // a package's bytes
    const char* problem;
  };
  TempDir work;
  // Reads the finished zip back as bytes, because some cases damage the package itself. The read
  // follows the write directly, since the next call uses the same file name.
  auto package = [&](const Parts& parts) { return ReadFileBytes(WritePackage(work, parts)); };
  auto model = [&](const std::string& text) { return package({{"_rels/.rels", kPackageRelationships}, {"3D/3dmodel.model", text}}); };
  const std::string good = model(Model(Triangle(1), Item(1)));
  std::string badDirectory = good;
  // Four bytes replace four, so the lengths and offsets in the rest of the file still hold and
  // only the signature of the first central directory entry is spoiled.
  badDirectory.replace(badDirectory.find("PK\x01\x02"), 4, "PK\x09\x09");
  std::string bigXml = Model(Triangle(1), Item(1));
  // Each problem is a fragment to be found in the report. The copy cases meet different limits:
  // 10^10 triangles exceed 2147483647, the largest 32-bit signed count, while 4^10 = 1048576 and
  // 10^3 * 4000 = 4000000 would fit and are refused for being too many for such a small package.
  // The text that is not XML is given a length because it starts with a zero byte.
  const std::vector<Case> cases = {
      {"no model part", package({{"readme.txt", "hello"}}), "no 3D model part"},
      {"not a zip", "solid not a zip at all\n", "not a zip package"},
      {"bad central directory", badDirectory, "not a zip package"},
      {"entity declarations", model(EntityBomb()), "entity"},
      {"not XML", model(std::string("\x00\x01\x02\xff binary", 10)), "3D/3dmodel.model line 1"},
      {"not a model", model("<svg/>"), "not a 3MF model"},
      {"truncated XML", model(bigXml.substr(0, bigXml.size() / 2)), "3D/3dmodel.model line"},
      {"component cycle", model(Model(Components(1, Component(2)) + Components(2, Component(1)), Item(1))),
       "contains itself"},
      {"self-reference", model(Model(Triangle(1) + Components(2, Component(2)), Item(2))), "object 2 contains itself"},
      {"index out of range",
       model(Model("<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/></vertices>"
                   "<triangles><triangle v1=\"0\" v2=\"0\" v3=\"1\"/></triangles></mesh></object>",
                   Item(1))),
       "refers to vertex 1 of 1"},
      {"non-numeric coordinate",
       model(Model("<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"north\" z=\"0\"/></vertices></mesh>"
                   "</object>",
                   Item(1))),
       "y is not a number"},
      {"item of a missing object", model(Model(Triangle(1), Item(4))), "refers to object 4"},
      {"missing part of a path", model(Model(Components(2, Component(1, "", "/3D/none.model")), Item(2))),
       "3D/none.model is missing"},
      {"bad transform", model(Model(Triangle(1), Item(1, "1 0 0 1"))), "transform"},
      {"nested copies beyond the model's counts", model(NestedBomb()), "more than 2147483647"},
      // A million copies of one triangle from a few hundred bytes.
      {"nested copies beyond the package's triangles", model(NestedCopies(Triangle(1), 4, 10)),
       "the build places 1048576 triangles from a package of "},
      // A thousand copies of 4000 triangles that deflate to a few hundred bytes.
      {"nested copies beyond the package's bytes", model(NestedCopies(RepeatedTriangle(1, 4000), 10, 3)),
       "the build places 4000000 triangles from a package of "},
      {"nothing placed", model(Model(Triangle(1), "")), "places no triangles"},
      {"recorded size beyond the compressed bytes", WithRecordedSize(good, 0xF0000000u), "recorded size"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ScopedModel scoped;
    MeshReadReport report;
    const std::string path = dir.Write("case.3mf", c.file);
    EXPECT_EQ(Read3mf(path.c_str(), scoped.model, nullptr, &report), 1) << c.name;
    // Several cases hold a good triangle beside the fault, such as the item of a missing object.
    // Nothing of it may stay behind in the model, neither counts nor a node array.
    EXPECT_EQ(scoped.model.nodeCount, 0) << c.name;
    EXPECT_EQ(scoped.model.elementCount, 0) << c.name;
    EXPECT_EQ(scoped.model.nodes, nullptr) << c.name;
    EXPECT_NE(report.problem.find(c.problem), std::string::npos) << c.name << ": " << report.problem;
  }
}

// Object `id`: a strip of `count` triangles over count + 2 vertices, with
// numbers of six decimals as a slicer's part has them.
std::string Strip(int id, int count) {
  std::string text = "  <object id=\"" + std::to_string(id) + "\" type=\"model\"><mesh><vertices>\n";
  // Triangle t takes vertices t, t + 1 and t + 2, so the last one needs vertex count + 1. The y
  // values switch between about 0 and 1.25, which puts neighbouring vertices on opposite edges of
  // the strip.
  for (int v = 0; v < count + 2; ++v) {
    text += "   <vertex x=\"" + std::to_string(v * 0.0731) + "\" y=\"" + std::to_string((v % 2) * 1.25 + v * 1e-4) +
            "\" z=\"" + std::to_string((v % 13) * 0.377) + "\"/>\n";
  }
  text += "  </vertices><triangles>\n";
  for (int t = 0; t < count; ++t) {
    text += "   <triangle v1=\"" + std::to_string(t) + "\" v2=\"" + std::to_string(t + 1) + "\" v3=\"" +
            std::to_string(t + 2) + "\"/>\n";
  }
  return text + "  </triangles></mesh></object>\n";
}

// `count` build items of object 1, each moved to its own place on a plate.
std::string Plate(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) {
    // Forty copies make a row, 25 apart in both directions: with i = 41 the copy is moved by (25,
    // 25).
    items += Item(1, "1 0 0 0 1 0 0 0 1 " + std::to_string(i % 40 * 25) + " " + std::to_string(i / 40 * 25) + " 0");
  }
  return items;
}

// Records the size a reader asks it to admit, and refuses it, so that a build
// is counted without being placed.
class RefusingJudge : public ReadObserver {
 public:
  // Never asks for a stop, so a cancelled result can only come from the refusal in Admits.
  bool Continue(double) override { return true; }
  bool Admits(const DeclaredSize& size) override {
    // The size is kept before the refusal, so the test can compare the counted build with the
    // expected one.
    asked.push_back(size);
    return false;
  }
  std::vector<DeclaredSize> asked;
};

// Slicers' plates hold hundreds of copies of a part, and a thousand of a small
// one: what the package holds bounds such builds far above them.
TEST(ThreeMfReaderTest, BuildsOfHundredsOfCopiesOfAPartAreRead) {
  TempDir dir;
  {
    ScopedModel scoped;
    MeshReadReport report;
    // A thousand copies of 12 triangles over 14 vertices give 12000 elements and 14000 nodes, as
    // copies do not share nodes.
    const std::string path = WriteModel(dir, Model(Strip(1, 12), Plate(1000)));
    ASSERT_EQ(Read3mf(path.c_str(), scoped.model, nullptr, &report), 0) << report.problem;
    EXPECT_EQ(scoped.model.elementCount, 12000);
    EXPECT_EQ(scoped.model.nodeCount, 14000);
  }
  // Fifty million triangles are counted here, not placed.
  ScopedModel scoped;
  MeshReadReport report;
  RefusingJudge judge;
  // This package takes the place of the first one under the same name, whose model has already
  // gone out of scope. It stands for 500 * 100000 = 50000000 triangles over 500 * 100002 =
  // 50001000 nodes.
  const std::string path = WriteModel(dir, Model(Strip(1, 100000), Plate(500)));
  // A refusal by the observer ends the read as cancelled, not with the result 1 of a broken
  // package.
  EXPECT_EQ(Read3mf(path.c_str(), scoped.model, &judge, &report), kReadCancelled) << report.problem;
  // The reader must ask once, with the totals of the whole build and not item by item.
  ASSERT_EQ(judge.asked.size(), 1u);
  EXPECT_EQ(judge.asked[0].elements, 50000000u);
  EXPECT_EQ(judge.asked[0].nodes, 500u * 100002u);
  EXPECT_EQ(scoped.model.nodes, nullptr);
}

class RecordingObserver : public ReadObserver {
 public:
  explicit RecordingObserver(bool stop) : m_stop(stop) {}
  bool Continue(double doneShare) override {
    // The share is noted before the answer is given, so a stopping observer also has the call at
    // which it stopped.
    shares.push_back(doneShare);
    return !m_stop;
  }
  std::vector<double> shares;

 private:
  bool m_stop;
};

// A stored (not deflated) model of several megabytes, so that progress is told several times and the
// part is inflated ahead of the parser.
std::string WriteLargePackage(const TempDir& dir) {
  std::string mesh = "<object id=\"1\"><mesh><vertices>";
  const int count = 70000;
  // The triangles below form a strip in which triangle i reaches vertex i + 2, so two more
  // vertices than triangles are written.
  for (int i = 0; i < count + 2; ++i) {
    mesh += "<vertex x=\"" + std::to_string(i) + ".125\" y=\"" + std::to_string(i % 2) + "\" z=\"0.5\"/>\n";
  }
  mesh += "</vertices><triangles>";
  for (int i = 0; i < count; ++i) {
    mesh += "<triangle v1=\"" + std::to_string(i) + "\" v2=\"" + std::to_string(i + 1) + "\" v3=\"" +
            std::to_string(i + 2) + "\"/>\n";
  }
  mesh += "</triangles></mesh></object>";
  return WritePackage(dir, {{"_rels/.rels", kPackageRelationships}, {"3D/3dmodel.model", Model(mesh, Item(1))}}, true);
}

TEST(ThreeMfReaderTest, TellsProgressByTheBytesReadAndStopsWhenAsked) {
  TempDir dir;
  const std::string path = WriteLargePackage(dir);
  {
    ScopedModel scoped;
    RecordingObserver observer(false);
    ASSERT_EQ(Read3mf(path.c_str(), scoped.model, &observer), 0);
    EXPECT_EQ(scoped.model.elementCount, 70000);
    // With a single share the loop below would compare nothing and still pass, and back() needs at
    // least one entry.
    ASSERT_GE(observer.shares.size(), 2u);
    // A share may repeat but must not fall back.
    for (size_t i = 1; i < observer.shares.size(); ++i) EXPECT_GE(observer.shares[i], observer.shares[i - 1]);
    // The last share told need not be exactly 1, but it must lie beyond 0.9, so progress has to
    // follow the reading nearly to its end.
    EXPECT_GT(observer.shares.back(), 0.9);
    EXPECT_LE(observer.shares.back(), 1.0);
  }
  ScopedModel scoped;
  // This observer says stop at its first call. The package is a good one, so the empty model
  // checked below is the result of the stop alone.
  RecordingObserver observer(true);
  EXPECT_EQ(Read3mf(path.c_str(), scoped.model, &observer), kReadCancelled);
  EXPECT_EQ(scoped.model.nodeCount, 0);
  EXPECT_EQ(scoped.model.nodes, nullptr);
}

}  // namespace
