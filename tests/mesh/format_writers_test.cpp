/*
 * Checks the OBJ, OFF, PLY, binary STL and 3MF writers by writing models to a temporary directory
 * and reading the files back. Small parsers defined here turn text, PLY records and XML attributes
 * into nodes and corner lists, which are compared with the source model; ReadStl, libzip and the
 * assimp command cover the rest. Coordinates are mostly compared by bit pattern, so a lost digit
 * or a lost sign of zero fails. Failure tests put old content at the target first and then look at
 * the return value, errno and what is left on disk. The fixture gives each test its own directory
 * and small model, while the writer table is shared by the last two tests, one of which picks
 * entries by position.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/mesh_writers.h"
#include "mesh/obj_writer.h"
#include "mesh/off_writer.h"
#include "mesh/ply_writer.h"
#include "mesh/stl_binary_writer.h"
#include "mesh/stl_reader.h"
#include "mesh/threemf_writer.h"
#include "mesh_test_support.h"
#include "support/file_size_limit.h"
#include "support/mesh_fixtures.h"

namespace {

using Writer = int (*)(const char*, const MeshModel&);

// A triangle and a quadrilateral over five nodes whose coordinates need up to
// 17 significant digits (0.1 + 0.2), an exponent (1e-7) and a negative zero.
MeshModel SmallMesh() {
  // In decimal, 0.1 + 0.2 is 0.30000000000000004, one ulp above the double nearest 0.3, so a
  // writer that prints fewer digits cannot bring it back. Mixing a triangle with a quadrilateral
  // makes the formats that store only triangles give three facets for two elements.
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 0.1 + 0.2, 0}, {-0.0, 1, -2.5}, {-0.001, 12345.678, 1e-7}},
                  {{0, 1, 4}, {0, 1, 2, 3}});
}

// The same shape with coordinates that floats hold exactly.
MeshModel FloatMesh() {
  // Fractions such as 0.375, 0.25 and 12345.5 are sums of a few powers of two, so narrowing them
  // to float and widening them again loses nothing. There is no negative zero here.
  return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 0.375, 0}, {0, 1, -2.5}, {-0.5, 12345.5, 0.25}}, {{0, 1, 4}, {0, 1, 2, 3}});
}

// With == the values 0.0 and -0.0 would pass as equal and a NaN would differ from itself;
// comparing the 64-bit patterns tells the zeros apart.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The size check is fatal so that the loop cannot index past a shorter list. It leaves only this
// helper, though: the calling test records the failure and carries on.
void ExpectSameNodes(const std::vector<MeshNode>& read, const MeshModel& written) {
  ASSERT_EQ(read.size(), size_t(written.nodeCount));
  for (int32_t i = 0; i < written.nodeCount; ++i) {
    const MeshNode& a = read[i];
    const MeshNode& b = written.nodes[i];
    EXPECT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z)) << "node " << i;
  }
}

// The whole text must be one number: an empty word or trailing characters fail the calling test,
// and the parse result is still returned. std::from_chars ignores the locale and rounds to the
// nearest double, so text with enough digits gives back the same bits.
double ParseNumber(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// The elements as lists of 0-based corners, quadrilaterals as they are.
std::vector<std::vector<int32_t>> ElementsOf(const MeshModel& model) {
  std::vector<std::vector<int32_t>> elements;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    // Only the first cornerCount indices are copied, so the unused fourth slot of a triangle never
    // reaches a comparison.
    elements.emplace_back(element.indices, element.indices + element.cornerCount);
  }
  return elements;
}

// Common result of the text parsers. Faces are 0-based whatever the file uses, so both formats
// compare directly with ElementsOf.
struct TextMesh {
  std::vector<MeshNode> nodes;
  std::vector<std::vector<int32_t>> faces;
};

// An OBJ file of "v" and "f" lines with plain 1-based numbers.
TextMesh ParseObj(const std::string& text) {
  TextMesh mesh;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, a, b, c;
    words >> kind;
    // Coordinates are read as words and converted by ParseNumber, which insists on consuming each
    // word whole. A "v" line with fewer than three words adds no node and shows up later as a
    // wrong node count.
    if (kind == "v" && words >> a >> b >> c) mesh.nodes.push_back({ParseNumber(a), ParseNumber(b), ParseNumber(c)});
    if (kind != "f") continue;
    mesh.faces.emplace_back();
    // Reading stops at the end of the line or at the first word that is not an integer. The file's
    // "f 1 2 5" becomes {0, 1, 4}.
    for (int32_t index; words >> index;) mesh.faces.back().push_back(index - 1);
  }
  return mesh;
}

// Reads the file as a stream of words, ignoring line breaks; the counts in the header decide how
// many nodes and faces follow. The magic word and edge count are read only to get past them, as
// the exact-text test covers the header. If the text ends early, the empty words make ParseNumber
// report a failure.
TextMesh ParseOff(const std::string& text) {
  TextMesh mesh;
  std::istringstream words(text);
  std::string magic;
  int nodes = 0, faces = 0, edges = 0;
  words >> magic >> nodes >> faces >> edges;
  for (int i = 0; i < nodes; ++i) {
    std::string a, b, c;
    words >> a >> b >> c;
    mesh.nodes.push_back({ParseNumber(a), ParseNumber(b), ParseNumber(c)});
  }
  for (int f = 0; f < faces; ++f) {
    int corners = 0;
    words >> corners;
    // Sizes the face to its corner count first, so that the next loop fills exactly that many
    // indices: "3 0 1 4" gives {0, 1, 4}.
    mesh.faces.emplace_back(size_t(corners));
    for (int32_t& index : mesh.faces.back()) words >> index;
  }
  return mesh;
}

class FormatWritersTest : public ::testing::Test {
 protected:
  // Uses EXPECT because gtest's fatal assertions need a function returning void. After a failed
  // write the test therefore goes on with whatever ReadFileBytes finds at the path.
  std::string Written(Writer write, const char* name, const MeshModel& model) {
    const std::string path = m_dir.File(name);
    EXPECT_EQ(write(path.c_str(), model), 0) << name;
    return ReadFileBytes(path);
  }
  // gtest builds a new fixture object for every test, so file names may repeat between tests
  // without clashing.
  TempDir m_dir;
  ScopedModel m_small{SmallMesh()};
};

// Comparing the exact text pins layout and number style, such as "-0" and "1e-07"; parsing it
// again shows that these shortened numbers still carry every bit.
TEST_F(FormatWritersTest, TextFormatsWriteTheExactTextAndReadBackBitForBit) {
  const struct {
    const char* name;
    Writer write;
    const char* text;
    TextMesh (*parse)(const std::string&);
  } formats[] = {
      {"small.obj", &WriteObj,
       "# written by Ketmo\n"
       "v 0 0 0\n"
       "v 1 0 0\n"
       "v 1 0.30000000000000004 0\n"
       "v -0 1 -2.5\n"
       "v -0.001 12345.678 1e-07\n"
       "f 1 2 5\n"
       "f 1 2 3 4\n",
       &ParseObj},
      {"small.off", &WriteOff,
       "OFF\n"
       "5 2 0\n"
       "0 0 0\n"
       "1 0 0\n"
       "1 0.30000000000000004 0\n"
       "-0 1 -2.5\n"
       "-0.001 12345.678 1e-07\n"
       "3 0 1 4\n"
       "4 0 1 2 3\n",
       &ParseOff},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    const std::string text = Written(f.write, f.name, m_small.model);
    EXPECT_EQ(text, f.text);
    const TextMesh back = f.parse(text);
    ExpectSameNodes(back.nodes, m_small.model);
    EXPECT_EQ(back.faces, ElementsOf(m_small.model));
  }
}

// Extremes of the double range and the negative zero come back bit for bit.
TEST_F(FormatWritersTest, TextFormatsKeepEveryDoubleExactly) {
  // The first two nodes hold the smallest subnormal, the largest finite and the smallest normal
  // double. The thirds have no finite binary form and need all their digits.
  ScopedModel extremes{MakeMesh({{1e300, -1e-300, 4.9406564584124654e-324},
                                 {1.7976931348623157e308, 2.2250738585072014e-308, -0.0},
                                 {1.0 / 3, 2.0 / 3, 123456789.12345678}},
                                {{0, 1, 2}})};
  // The first entry is spelled as std::tuple to fix the element type of the list; the braced
  // entries after it convert to that type.
  for (const auto& [name, write, parse] : {std::tuple{"x.obj", &WriteObj, &ParseObj}, {"x.off", &WriteOff, &ParseOff}}) {
    SCOPED_TRACE(name);
    ExpectSameNodes(parse(Written(write, name, extremes.model)).nodes, extremes.model);
  }
}

// The PLY file as a reader sees it: the header text, then the binary records.
struct PlyFile {
  std::string header;
  std::string body;
};

// Cuts just after the first end marker, so binary data that happens to contain the same text
// cannot move the split. Without a marker everything counts as header, which then fails the header
// comparison.
PlyFile SplitPly(const std::string& bytes) {
  const std::string end = "end_header\n";
  const size_t at = bytes.find(end);
  if (at == std::string::npos) return {bytes, ""};
  return {bytes.substr(0, at + end.size()), bytes.substr(at + end.size())};
}

// Assembles the word byte by byte, so the result does not depend on the byte order of the machine,
// and moves `at` past it so that calls can be chained. The cast through uint8_t stops a negative
// char from spreading sign bits into the higher bytes. Reading past the end throws from at() and
// fails the test.
template <typename Word>
Word LittleEndian(const std::string& bytes, size_t& at) {
  Word value = 0;
  for (size_t i = 0; i < sizeof(Word); ++i) value |= Word(uint8_t(bytes.at(at + i))) << (8 * i);
  at += sizeof(Word);
  return value;
}

// The property type is chosen for the whole file: in m_small, values such as 0.1 + 0.2 do not fit
// a float, so all coordinates become doubles. The bodies take 5 * 3 * 4 + 30 = 90 bytes with
// floats and 5 * 3 * 8 + 30 = 150 with doubles, where 30 is the two faces, 13 + 17.
TEST_F(FormatWritersTest, PlyTakesFloatsWhenTheyAreExactAndDoublesOtherwise) {
  ScopedModel floats{FloatMesh()};
  const struct {
    const char* name;
    const MeshModel& model;
    const char* type;
  } cases[] = {{"floats.ply", floats.model, "float"}, {"doubles.ply", m_small.model, "double"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlyFile ply = SplitPly(Written(&WritePly, c.name, c.model));
    const std::string type = c.type;
    EXPECT_EQ(ply.header, "ply\n"
                          "format binary_little_endian 1.0\n"
                          "comment written by Ketmo\n"
                          "element vertex 5\n"
                          "property " + type + " x\n"
                          "property " + type + " y\n"
                          "property " + type + " z\n"
                          "element face 2\n"
                          "property list uchar int vertex_indices\n"
                          "end_header\n");

    size_t at = 0;
    std::vector<MeshNode> nodes;
    for (int i = 0; i < 5; ++i) {
      double xyz[3];
      for (double& v : xyz) {
        // Widening a float to double is exact, so the bit comparison with the model holds for the
        // float file too.
        v = type == "float" ? double(std::bit_cast<float>(LittleEndian<uint32_t>(ply.body, at)))
                            : std::bit_cast<double>(LittleEndian<uint64_t>(ply.body, at));
      }
      nodes.push_back({xyz[0], xyz[1], xyz[2]});
    }
    ExpectSameNodes(nodes, c.model);
    std::vector<std::vector<int32_t>> faces;
    for (int f = 0; f < 2; ++f) {
      // Each face is one count byte followed by that many 32-bit indices, with no padding, so `at`
      // is often unaligned here.
      faces.emplace_back(size_t(uint8_t(ply.body.at(at++))));
      for (int32_t& index : faces.back()) index = int32_t(LittleEndian<uint32_t>(ply.body, at));
    }
    EXPECT_EQ(faces, ElementsOf(c.model));
    EXPECT_EQ(at, ply.body.size());  // nothing after the last face
  }
}

// Binary STL holds floats: the corners come back rounded to floats, the
// normals are those of the ASCII file, the quadrilateral is two facets.
TEST_F(FormatWritersTest, BinaryStlReadsBackAsTheAsciiFileDescribesIt) {
  const std::string path = m_dir.File("small.stl");
  const std::string bytes = Written(&WriteStlBinary, "small.stl", m_small.model);
  // An 80-byte header and a 4-byte count come before the facets. Each facet takes 50 bytes: twelve
  // floats, for the normal and three corners, and a 16-bit word. This check is fatal because the
  // offsets below rely on it.
  ASSERT_EQ(bytes.size(), 84u + 3 * 50);
  EXPECT_EQ(bytes.substr(0, 80), "Ketmo binary STL" + std::string(64, ' '));
  size_t at = 80;
  EXPECT_EQ(LittleEndian<uint32_t>(bytes, at), 3u);

  ScopedModel back;
  ASSERT_EQ(ReadStl(path.c_str(), back.model), 0);
  ASSERT_EQ(back.model.elementCount, 3);
  // The quadrilateral 0 1 2 3 is split along the diagonal from its first corner, giving 0 1 2 and
  // 0 2 3, both with the winding of the original.
  const int32_t facets[3][3] = {{0, 1, 4}, {0, 1, 2}, {0, 2, 3}};
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE("facet " + std::to_string(f));
    const MeshNode* corners[3];
    for (int c = 0; c < 3; ++c) corners[c] = &m_small.model.nodes[facets[f][c]];
    // The normal comes from the unrounded double corners and is narrowed to float only for the
    // comparison, so the writer has to compute it before rounding as well.
    const Vector3 normal = FacetNormal(*corners[0], *corners[1], *corners[2]);
    size_t record = 84 + 50 * size_t(f);
    for (double expected : {normal.x, normal.y, normal.z}) {
      EXPECT_EQ(std::bit_cast<float>(LittleEndian<uint32_t>(bytes, record)), float(expected));
    }
    for (int c = 0; c < 3; ++c) {
      // Corners are found through the indices of the element read back, so the test does not
      // depend on how ReadStl numbers its nodes.
      const MeshNode& read = back.model.nodes[back.model.elements[f].indices[c]];
      EXPECT_EQ(read.x, double(float(corners[c]->x)));
      EXPECT_EQ(read.y, double(float(corners[c]->y)));
      EXPECT_EQ(read.z, double(float(corners[c]->z)));
    }
    // The three reads above left `record` 12 bytes into the facet; skipping 36 bytes of corners
    // reaches the word at offset 48. For facet 1 that is 84 + 50 + 48 = 182.
    EXPECT_EQ(LittleEndian<uint16_t>(bytes, record += 36), 0);  // the attribute word
  }
}

// The parts of a zip file by name, inflated.
std::vector<std::pair<std::string, std::string>> ZipParts(const std::string& path) {
  // Parts keep the order of the archive, and the tests index them by position. If the archive does
  // not open, the list stays empty and the callers stop at their fatal check for three parts.
  std::vector<std::pair<std::string, std::string>> parts;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  EXPECT_NE(archive, nullptr) << "libzip error " << error;
  if (!archive) return parts;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    EXPECT_EQ(zip_stat_index(archive, zip_uint64_t(i), 0, &stat), 0);
    EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE) << stat.name;
    // stat.size is the inflated size, so one zip_fread into a buffer of that length must return
    // the complete part.
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
    EXPECT_EQ(zip_fread(file, data.data(), data.size()), zip_int64_t(data.size()));
    zip_fclose(file);
    parts.emplace_back(stat.name, data);
  }
  zip_close(archive);
  return parts;
}

// The value of each `name="..."` attribute of each element with the tag, in order.
std::vector<std::vector<std::string>> Attributes(const std::string& xml, const std::string& tag,
                                                 const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> found;
  // The space after the tag keeps "<triangle " from matching "<triangles>". An element without
  // attributes is therefore not found at all.
  for (size_t at = xml.find("<" + tag + " "); at != std::string::npos; at = xml.find("<" + tag + " ", at + 1)) {
    const std::string element = xml.substr(at, xml.find('>', at) - at);
    found.emplace_back();
    for (const std::string& name : names) {
      // The leading space keeps a name from matching the tail of a longer one, such as "lang" in
      // "xml:lang". The value starts name.size() + 3 characters on, past the space, the equals
      // sign and the opening quote.
      const size_t value = element.find(" " + name + "=\"");
      EXPECT_NE(value, std::string::npos) << element;
      const size_t start = value + name.size() + 3;
      found.back().push_back(element.substr(start, element.find('"', start) - start));
    }
  }
  return found;
}

// The XML is searched as text, so the test checks chosen attributes and element order but not the
// layout. Vertices must match bit for bit, as in the text formats, and the quadrilateral arrives
// as two triangles.
TEST_F(FormatWritersTest, ThreeMfPackageHoldsTheMeshInMillimetres) {
  const std::string path = m_dir.File("small.3mf");
  ASSERT_EQ(Write3mf(path.c_str(), m_small.model), 0);
  const auto parts = ZipParts(path);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].first, "[Content_Types].xml");
  EXPECT_EQ(parts[1].first, "_rels/.rels");
  EXPECT_EQ(parts[2].first, "3D/3dmodel.model");

  EXPECT_EQ(Attributes(parts[0].second, "Default", {"Extension", "ContentType"}),
            (std::vector<std::vector<std::string>>{
                {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
                {"model", "application/vnd.ms-package.3dmanufacturing-3dmodel+xml"}}));
  EXPECT_EQ(Attributes(parts[1].second, "Relationship", {"Target", "Type"}),
            (std::vector<std::vector<std::string>>{
                {"/3D/3dmodel.model", "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"}}));

  const std::string& xml = parts[2].second;
  EXPECT_EQ(Attributes(xml, "model", {"unit", "xml:lang", "xmlns"}),
            (std::vector<std::vector<std::string>>{
                {"millimeter", "en-US", "http://schemas.microsoft.com/3dmanufacturing/core/2015/02"}}));
  EXPECT_EQ(Attributes(xml, "object", {"id", "type"}), (std::vector<std::vector<std::string>>{{"1", "model"}}));
  EXPECT_EQ(Attributes(xml, "item", {"objectid"}), (std::vector<std::vector<std::string>>{{"1"}}));

  std::vector<MeshNode> nodes;
  for (const auto& xyz : Attributes(xml, "vertex", {"x", "y", "z"})) {
    nodes.push_back({ParseNumber(xyz[0]), ParseNumber(xyz[1]), ParseNumber(xyz[2])});
  }
  ExpectSameNodes(nodes, m_small.model);
  std::vector<std::vector<int32_t>> triangles;
  for (const auto& corners : Attributes(xml, "triangle", {"v1", "v2", "v3"})) {
    triangles.push_back({std::stoi(corners[0]), std::stoi(corners[1]), std::stoi(corners[2])});
  }
  EXPECT_EQ(triangles, (std::vector<std::vector<int32_t>>{{0, 1, 4}, {0, 1, 2}, {0, 2, 3}}));
}

// A consumer refuses a package with a triangle that names a vertex twice; such
// a triangle has no area, so it is left out rather than written.
TEST_F(FormatWritersTest, ThreeMfLeavesOutTrianglesThatNameAVertexTwice) {
  // The check applies to triangles after splitting, not to whole elements: {0, 1, 2, 2} keeps 0 1
  // 2 and loses 0 2 2, while {1, 1, 1, 1} loses both halves. The last element repeats two
  // triangles already written, and both stay, since only a repeated vertex within one triangle
  // counts.
  ScopedModel model{MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                             {{0, 1, 2, 2}, {0, 0, 1}, {0, 2, 3}, {1, 1, 1, 1}, {0, 1, 2, 3}})};
  const std::string path = m_dir.File("repeated.3mf");
  ASSERT_EQ(Write3mf(path.c_str(), model.model), 0);
  const auto parts = ZipParts(path);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(Attributes(parts[2].second, "triangle", {"v1", "v2", "v3"}),
            (std::vector<std::vector<std::string>>{
                {"0", "1", "2"}, {"0", "2", "3"}, {"0", "1", "2"}, {"0", "2", "3"}}));
}

// PLY, OFF and 3MF hold finite numbers only (their readers refuse others): a
// model with an infinite or undefined coordinate is refused before anything is
// written. OBJ and binary STL carry such numbers as they are.
TEST_F(FormatWritersTest, FormatsOfFiniteNumbersRefuseAnUndefinedCoordinate) {
  for (const double bad : {NAN, INFINITY, -INFINITY}) {
    ScopedModel model{MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, bad, 0}}, {{0, 1, 2}})};
    for (const auto& [name, write, refused] :
         {std::tuple{"x.ply", &WritePly, true}, {"x.off", &WriteOff, true}, {"x.3mf", &Write3mf, true},
          {"x.obj", &WriteObj, false}, {"x.stl", &WriteStlBinary, false}}) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(bad));
      // The old content is put back before each write, so an unchanged file proves that this call
      // did not touch it.
      const std::string path = m_dir.Write(name, "the old content");
      // Cleared so that EDOM can only have been set by the write that follows.
      errno = 0;
      const int result = write(path.c_str(), model.model);
      if (refused) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(errno, EDOM);
        EXPECT_EQ(ReadFileBytes(path), "the old content");
      } else {
        EXPECT_EQ(result, 0);
        EXPECT_NE(ReadFileBytes(path), "the old content");
      }
    }
  }
}

// A model whose text spans many blocks of output, in every format; its numbers
// vary so that the compressed package is large too.
MeshModel LargeMesh() {
  // The counts are set before the loops because the loops run up to them. The highest index used
  // is 20001, from the last two elements, well inside the 30000 nodes. Callers hand the result to
  // a ScopedModel.
  MeshModel model;
  AllocateMesh(model, 30000, 20000);
  model.nodeCount = 30000;
  model.elementCount = 20000;
  for (int32_t i = 0; i < model.nodeCount; ++i) model.nodes[i] = {i / 7.0, std::sin(i), std::sqrt(i)};
  for (int32_t e = 0; e < model.elementCount; ++e) {
    model.elements[e] = e % 2 ? MeshElement{{e, e + 1, e + 2, 0}, 3} : MeshElement{{e, e + 1, e + 2, e + 3}, 4};
  }
  return model;
}

// Half the 20000 elements are triangles and half quadrilaterals, so formats of triangles hold
// 10000 + 2 * 10000 = 30000. The 3MF part is checked by its counts and its closing tag, which
// would be missing if the last block of output were lost.
TEST_F(FormatWritersTest, LargeModelsReadBackWhole) {
  ScopedModel large{LargeMesh()};
  const std::string stl = m_dir.File("large.stl");
  ASSERT_EQ(WriteStlBinary(stl.c_str(), large.model), 0);
  ScopedModel back;
  ASSERT_EQ(ReadStl(stl.c_str(), back.model), 0);
  EXPECT_EQ(back.model.elementCount, 30000);  // 10000 quadrilaterals as two facets

  for (const auto& [name, write, parse] : {std::tuple{"large.obj", &WriteObj, &ParseObj}, {"large.off", &WriteOff, &ParseOff}}) {
    SCOPED_TRACE(name);
    const TextMesh mesh = parse(Written(write, name, large.model));
    ExpectSameNodes(mesh.nodes, large.model);
    EXPECT_EQ(mesh.faces, ElementsOf(large.model));
  }

  const std::string package = m_dir.File("large.3mf");
  ASSERT_EQ(Write3mf(package.c_str(), large.model), 0);
  const auto parts = ZipParts(package);
  ASSERT_EQ(parts.size(), 3u);
  const std::string& xml = parts[2].second;
  EXPECT_EQ(Attributes(xml, "vertex", {"x"}).size(), 30000u);
  EXPECT_EQ(Attributes(xml, "triangle", {"v1"}).size(), 30000u);
  EXPECT_EQ(xml.substr(xml.size() - 9), "</model>\n");
}

// AssimpReadsEveryOutput pairs these entries with file names by index, so a change of order here
// must be made there too.
const struct {
  const char* name;
  Writer write;
} kWriters[] = {
    {"binary STL", &WriteStlBinary}, {"OBJ", &WriteObj}, {"PLY", &WritePly}, {"OFF", &WriteOff}, {"3MF", &Write3mf},
};

// Every failure reports 1 with errno saying why, leaves an existing target
// as it was and no temporary file beside it.
TEST_F(FormatWritersTest, AFailedWriteKeepsTheOldFile) {
  ScopedModel large{LargeMesh()};
  for (const auto& w : kWriters) {
    SCOPED_TRACE(w.name);
    // A directory of its own for each writer, apart from the fixture's, so that the entry count at
    // the end covers just this writer's leftovers.
    TempDir dir;
    const std::string old = dir.Write("old.dat", "the old content");
    ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
    const struct {
      const char* what;
      std::string path;
      bool full;
      int error;
    } cases[] = {
        {"the folder is missing", dir.File("no/such/folder/x"), false, ENOENT},
        {"the target is a folder", dir.File("folder"), false, EISDIR},
        {"the disk fills up", old, true, EFBIG},
        {"a device that is always full", "/dev/full", false, ENOSPC},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      errno = 0;
      int result = 0;
      if (c.full) {
        // The limit covers this one write and ends with the block. Its cleanup runs before errno
        // is saved below, so it has to leave errno alone.
        FileSizeLimit limit(64 * 1024);
        result = w.write(c.path.c_str(), large.model);
      } else {
        result = w.write(c.path.c_str(), m_small.model);
      }
      // Saved at once, because the assertions and their messages may make library calls that
      // change errno.
      const int error = errno;
      EXPECT_EQ(result, 1);
      EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    EXPECT_EQ(ReadFileBytes(old), "the old content");
    EXPECT_EQ(dir.EntryCount(), 2);  // old.dat and folder/
    // Had the folder been replaced by a written file, its bytes would show up here.
    EXPECT_EQ(ReadFileBytes(dir.File("folder")), "");
  }
}

// What `assimp info` says of a file: the faces after its triangulation and the bounds.
struct AssimpInfo {
  // The starting values can never pass the checks: -1 is no face count, and EXPECT_NEAR fails on
  // NaN. A line missing from the output, or a failed popen, therefore fails the test instead of
  // passing unnoticed.
  int faces = -1;
  double min[3] = {NAN, NAN, NAN};
  double max[3] = {NAN, NAN, NAN};
};

AssimpInfo RunAssimpInfo(const std::string& path) {
  AssimpInfo info;
  FILE* pipe = popen(("assimp info '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return info;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    // Every line is tried against all three patterns; one that does not match leaves the values as
    // they are. A space in a pattern matches any run of blanks, so column alignment does not
    // matter.
    std::sscanf(line, "Faces: %d", &info.faces);
    std::sscanf(line, "Minimum point (%lf %lf %lf)", &info.min[0], &info.min[1], &info.min[2]);
    std::sscanf(line, "Maximum point (%lf %lf %lf)", &info.max[0], &info.max[1], &info.max[2]);
  }
  pclose(pipe);
  return info;
}

// The benchmark's peer reads every output with the faces and bounds written.
TEST_F(FormatWritersTest, AssimpReadsEveryOutput) {
  if (std::system("command -v assimp >/dev/null 2>&1") != 0) GTEST_SKIP() << "assimp is not installed";
  // Smallest and largest value on each axis over the five nodes of SmallMesh; a change to its
  // coordinates must be repeated here.
  const double low[3] = {-0.001, 0, -2.5}, high[3] = {1, 12345.678, 1e-7};
  for (const auto& [w, name] : {std::pair{kWriters[0], "small.stl"}, {kWriters[1], "small.obj"},
                                {kWriters[2], "small.ply"}, {kWriters[3], "small.off"}, {kWriters[4], "small.3mf"}}) {
    SCOPED_TRACE(name);
    const std::string path = m_dir.File(name);
    ASSERT_EQ(w.write(path.c_str(), m_small.model), 0);
    const AssimpInfo info = RunAssimpInfo(path);
    EXPECT_EQ(info.faces, 3);  // the quadrilateral as two triangles
    for (int axis = 0; axis < 3; ++axis) {
      // Printed with six decimals, and binary STL holds floats.
      EXPECT_NEAR(info.min[axis], low[axis], 1e-6 * (1 + std::fabs(low[axis])));
      // The tolerance grows with the value: for 12345.678 it is about 0.012, well above the float
      // rounding error of under 0.001, and for 1e-7 it is about 1e-6, enough for a printed
      // 0.000000.
      EXPECT_NEAR(info.max[axis], high[axis], 1e-6 * (1 + std::fabs(high[axis])));
    }
  }
}

}  // namespace
