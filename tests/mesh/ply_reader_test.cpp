/*
 * Builds PLY files from descriptions of their elements, reads them with ReadPly and compares the
 * mesh with the nodes and faces they were made from. BuildPly writes the header from a list of
 * ElementSpec and sends each value through a DataWriter, which hides whether the data is ASCII,
 * little-endian or big-endian. One description can therefore be tested in all three formats and
 * with both line ends in the header. The second half feeds the reader cut and contradictory files,
 * which must return 1, leave the model empty and say why.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "mesh/polygon_faces.h"
#include "mesh/ply_reader.h"
#include "mesh_test_support.h"

namespace {

// Five nodes of small whole coordinates, which every PLY type holds exactly.
const std::vector<MeshNode> kNodes = {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, 1}, {1, 4, 1}};
// A triangle, a quadrilateral, a face of two corners and a convex pentagon.
const std::vector<std::vector<int64_t>> kFaces = {{0, 1, 2}, {0, 1, 2, 3}, {3, 4}, {0, 1, 2, 4, 3}};

// One property line of the header. The item type comes first even for a list, while the file puts
// the count type first: {"int", "vertex_indices", "uchar"} is written as "property list uchar int
// vertex_indices".
struct Prop {
  std::string type;  // for a list, its item type
  std::string name;
  std::string countType;  // empty for a scalar
};

struct ElementSpec {
  std::string name;
  std::vector<Prop> props;
  // The number of records written as well as declared. For vertex and face it must not exceed
  // kNodes or kFaces, which BuildPly indexes by record.
  int64_t count;
};

enum class Format { kAscii, kLittle, kBig };
// The word used on the header's format line.
const char* FormatName(Format f) {
  return f == Format::kAscii ? "ascii" : f == Format::kLittle ? "binary_little_endian" : "binary_big_endian";
}

bool IsFloatType(const std::string& t) { return t == "float" || t == "float32" || t == "double" || t == "float64"; }
// Whatever is not listed takes 4 bytes, which covers int, uint and float under both of their
// names.
int SizeOfType(const std::string& t) {
  if (t == "char" || t == "uchar" || t == "int8" || t == "uint8") return 1;
  if (t == "short" || t == "ushort" || t == "int16" || t == "uint16") return 2;
  if (t == "double" || t == "float64") return 8;
  return 4;
}

// Writes values of the PLY types in one format.
class DataWriter {
 public:
  // ASCII values gather in m_line until EndRecord, while binary values go straight to m_data.
  explicit DataWriter(Format format) : m_format(format) {}
  // Values of all types arrive as double, which holds the small whole numbers used here exactly.
  void Put(const std::string& type, double value) {
    if (m_format == Format::kAscii) {
      char text[64];
      // 17 significant digits bring a double back unchanged. Whole types are written without a
      // decimal point. The space at the end separates the values, so each line also ends with one.
      std::snprintf(text, sizeof text, IsFloatType(type) ? "%.17g " : "%.0f ", value);
      m_line += text;
      return;
    }
    unsigned char bytes[8];
    const int size = SizeOfType(type);
    if (type == "float" || type == "float32") {
      // The value must become a float before its bytes are copied; the first four bytes of the
      // double would be another number.
      const float f = float(value);
      std::memcpy(bytes, &f, 4);
    } else if (IsFloatType(type)) {
      std::memcpy(bytes, &value, 8);
    } else {
      // Going through a 64-bit integer serves signed and unsigned types of each size alike: 7 as a
      // short gives the bytes 07 00.
      const int64_t whole = int64_t(value);
      std::memcpy(bytes, &whole, size_t(size));  // the low bytes, this machine being little-endian
    }
    // Only the bytes in use are turned round, so the short 7 becomes 00 07.
    if (m_format == Format::kBig) std::reverse(bytes, bytes + size);
    m_data.append(reinterpret_cast<const char*>(bytes), size_t(size));
  }
  void EndRecord() {
    // Binary records follow each other without any separator.
    if (m_format != Format::kAscii) return;
    // Data lines end in LF even when the header was written with CR LF.
    m_data += m_line + "\n";
    m_line.clear();
  }
  // In ASCII this holds finished records only, so EndRecord must follow the last value.
  const std::string& Data() const { return m_data; }

 private:
  Format m_format;
  std::string m_line;
  std::string m_data;
};

// A PLY file of the nodes and faces above with the given elements: those
// named vertex and face carry the mesh, others filler values.
std::string BuildPly(Format format, const std::vector<ElementSpec>& elements, const std::string& eol = "\n") {
  // `eol` ends each header line, including end_header. In a binary file the data begins right
  // after that line end, so with CR LF a reader that skipped just one byte there would start on
  // the LF.
  std::string text = "ply" + eol + "format " + FormatName(format) + " 1.0" + eol + "comment made by a test" + eol;
  for (const ElementSpec& e : elements) {
    text += "element " + e.name + " " + std::to_string(e.count) + eol;
    for (const Prop& p : e.props) {
      text += p.countType.empty() ? "property " + p.type + " " + p.name + eol
                                  : "property list " + p.countType + " " + p.type + " " + p.name + eol;
    }
  }
  text += "end_header" + eol;
  DataWriter data(format);
  for (const ElementSpec& e : elements) {
    // Records are written in the order of the header, and within a record the values in the order
    // of the properties; a PLY file has no other marks to tell them apart.
    for (int64_t r = 0; r < e.count; ++r) {
      for (const Prop& p : e.props) {
        const bool isVertex = e.name == "vertex", isFace = e.name == "face";
        // Has to come before the branch for other lists, which would write filler in place of the
        // corners.
        if (isFace && (p.name == "vertex_indices" || p.name == "vertex_index")) {
          data.Put(p.countType, double(kFaces[size_t(r)].size()));
          for (int64_t i : kFaces[size_t(r)]) data.Put(p.type, double(i));
        } else if (!p.countType.empty()) {
          // A filler list has two items, so in ASCII it reads "2 7 9".
          data.Put(p.countType, 2);
          data.Put(p.type, 7);
          data.Put(p.type, 9);
        } else if (isVertex && (p.name == "x" || p.name == "y" || p.name == "z")) {
          const MeshNode& n = kNodes[size_t(r)];
          data.Put(p.type, p.name == "x" ? n.x : p.name == "y" ? n.y : n.z);
        } else {
          // The fillers are nonzero and recognisable: a reader that loses its place takes a 5, 7
          // or 9 for a coordinate or an index, and the comparison fails.
          data.Put(p.type, 5);
        }
      }
      data.EndRecord();
    }
  }
  return text + data.Data();
}

// Takes the count from kNodes, as Faces does from kFaces, so that header and data agree.
ElementSpec Vertices(const std::vector<Prop>& props) { return {"vertex", props, int64_t(kNodes.size())}; }
ElementSpec Faces(const std::vector<Prop>& props) { return {"face", props, int64_t(kFaces.size())}; }
std::vector<Prop> Xyz(const std::string& type) { return {{type, "x", ""}, {type, "y", ""}, {type, "z", ""}}; }
// Takes the types in the order of the file, count first, and swaps them into the order of Prop.
std::vector<Prop> Corners(const std::string& countType, const std::string& indexType) {
  return {{indexType, "vertex_indices", countType}};
}
// Holds a list, so the length of its records has to be read from the data and cannot be told from
// the header alone.
const ElementSpec kEdges{"edge", {{"int", "vertex1", ""}, {"int", "vertex2", ""}, {"uchar", "tags", "int"}}, 2};
const ElementSpec kMaterials{"material", {{"float", "shine", ""}}, 3};

// The elements the reader must give for the faces above.
std::vector<MeshElement> ExpectedElements() {
  std::vector<MeshElement> out;
  for (const auto& face : kFaces) {
    // The faces are kept as 64-bit values for BuildPly, but WriteFaceElements takes 32-bit
    // indices.
    std::vector<int32_t> corners(face.begin(), face.end());
    std::vector<MeshElement> elements(size_t(ketmo::ElementsOfFace(int64_t(corners.size()))));
    // The face of two corners gives no elements and so leaves no trace in the expected mesh.
    if (elements.empty()) continue;
    ketmo::WriteFaceElements(kNodes.data(), corners.data(), int32_t(corners.size()), elements.data());
    out.insert(out.end(), elements.begin(), elements.end());
  }
  return out;
}

struct GoodCase {
  const char* name;
  // In the order in which the file declares and stores them.
  std::vector<ElementSpec> elements;
};

// Between them the rows use each of the sixteen PLY type names, old and sized, for a coordinate,
// and the whole-number ones for list counts and indices too. The later rows move the mesh about:
// coordinates in the order z, x, y with lists between them, unknown elements around the mesh, and
// faces before the vertices they refer to.
const GoodCase kGoodCases[] = {
    {"float and uchar int", {Vertices(Xyz("float")), Faces(Corners("uchar", "int"))}},
    {"float32 and uint8 int32", {Vertices(Xyz("float32")), Faces(Corners("uint8", "int32"))}},
    {"double and ushort uint", {Vertices(Xyz("double")), Faces(Corners("ushort", "uint"))}},
    {"float64 and uint16 uint32", {Vertices(Xyz("float64")), Faces(Corners("uint16", "uint32"))}},
    {"char and int short", {Vertices(Xyz("char")), Faces(Corners("int", "short"))}},
    {"int8 and int32 int16", {Vertices(Xyz("int8")), Faces(Corners("int32", "int16"))}},
    {"uchar and char ushort", {Vertices(Xyz("uchar")), Faces(Corners("char", "ushort"))}},
    {"uint8 and int8 uint16", {Vertices(Xyz("uint8")), Faces(Corners("int8", "uint16"))}},
    {"short and short uchar", {Vertices(Xyz("short")), Faces(Corners("short", "uchar"))}},
    {"int16 and int16 uint8", {Vertices(Xyz("int16")), Faces(Corners("int16", "uint8"))}},
    {"ushort, int and uint char", {Vertices(Xyz("ushort")), Faces(Corners("uint", "char"))}},
    {"uint16, int32, uint32 int8", {Vertices(Xyz("uint16")), Faces(Corners("uint32", "int8"))}},
    {"vertex_index",
     {Vertices({{"int", "x", ""}, {"uint", "y", ""}, {"int32", "z", ""}}), Faces({{"int", "vertex_index", "uchar"}})}},
    {"extra properties and lists",
     {Vertices({{"uchar", "red", ""},
                {"double", "z", ""},
                {"float", "u", "uchar"},
                {"float", "x", ""},
                {"short", "w", ""},
                {"uint32", "y", ""},
                {"double", "n", "int"}}),
      Faces({{"int", "flags", ""}, {"uchar", "colors", "ushort"}, {"int", "vertex_indices", "uchar"}, {"double", "q", ""}})}},
    {"other elements before, between and after",
     {kMaterials, Vertices(Xyz("float")), kEdges, Faces(Corners("uchar", "int")), kMaterials}},
    {"faces before vertices", {kEdges, Faces(Corners("uchar", "uint")), Vertices(Xyz("double"))}},
};

class PlyGoodFiles : public ::testing::TestWithParam<GoodCase> {};

TEST_P(PlyGoodFiles, ReadAsTheirMeshInEveryFormat) {
  const std::vector<MeshElement> expected = ExpectedElements();
  // Three formats with two line ends make six files for each layout.
  for (Format format : {Format::kAscii, Format::kLittle, Format::kBig}) {
    for (const char* eol : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string(FormatName(format)) + (eol[0] == '\r' ? " CR LF" : " LF"));
      TempDir dir;
      const std::string path = dir.Write("mesh.ply", BuildPly(format, GetParam().elements, eol));
      ScopedModel model;
      MeshReadReport report;
      // Starts from a value no count can have, so the 1 below shows that the reader set the field
      // itself. One that merely added to it would end at 0.
      report.skippedFaces = -1;
      ASSERT_EQ(ReadPly(path.c_str(), model.model, nullptr, &report), 0) << report.problem;
      EXPECT_EQ(report.problem, "");
      EXPECT_EQ(report.skippedFaces, 1);
      ASSERT_EQ(model.model.nodeCount, int32_t(kNodes.size()));
      for (size_t n = 0; n < kNodes.size(); ++n) {
        EXPECT_EQ(model.model.nodes[n].x, kNodes[n].x) << n;
        EXPECT_EQ(model.model.nodes[n].y, kNodes[n].y) << n;
        EXPECT_EQ(model.model.nodes[n].z, kNodes[n].z) << n;
      }
      // Must stop the test on a mismatch, since the loop below indexes the model by the expected
      // size.
      ASSERT_EQ(model.model.elementCount, int32_t(expected.size()));
      for (size_t e = 0; e < expected.size(); ++e) {
        const MeshElement& got = model.model.elements[e];
        ASSERT_EQ(got.cornerCount, expected[e].cornerCount) << e;
        for (int c = 0; c < got.cornerCount; ++c) EXPECT_EQ(got.indices[c], expected[e].indices[c]) << e;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PlyGoodFiles, ::testing::ValuesIn(kGoodCases),
                         [](const ::testing::TestParamInfo<GoodCase>& info) {
                           std::string name;
                           // GoogleTest accepts no spaces or commas in these names: "ushort, int
                           // and uint char" becomes ushort__int_and_uint_char.
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

// The header declares no face element, which is a valid file with zero elements. The data also
// holds a blank line and a vertex with spaces around it, and neither may count as a record or
// shift the values.
TEST(PlyReader, AFileOfVerticesOnlyAndOneOfFloatCoordinatesKeepTheirValues) {
  TempDir dir;
  const std::string path = dir.Write("cloud.ply",
                                     "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
                                     "property double z\nend_header\n0.1 -2.5e3 1e-7\n\n  3 4 5  \n");
  ScopedModel model;
  ASSERT_EQ(ReadPly(path.c_str(), model.model), 0);
  ASSERT_EQ(model.model.nodeCount, 2);
  EXPECT_EQ(model.model.elementCount, 0);
  // Compared with the double 0.1 although the property is a float: an ASCII value must not be
  // rounded through float, which would give a slightly different number.
  EXPECT_EQ(model.model.nodes[0].x, 0.1);
  EXPECT_EQ(model.model.nodes[0].y, -2.5e3);
  EXPECT_EQ(model.model.nodes[0].z, 1e-7);
  EXPECT_EQ(model.model.nodes[1].z, 5.0);
}

// --- hostile files --------------------------------------------------------

std::string SmallBinary() {
  // Puts elements with and without lists around the mesh, so that cuts fall in each kind of
  // record.
  return BuildPly(Format::kLittle, {kEdges, Vertices(Xyz("float")), Faces(Corners("uchar", "int")), kMaterials});
}

bool IsEmpty(const MeshModel& m) { return m.nodeCount == 0 && m.elementCount == 0 && !m.nodes && !m.elements; }

// Stricter than ASCII could be: the last 12 bytes are the three material records, which add
// nothing to the mesh, yet a file without them must still fail.
TEST(PlyReader, EveryCutOfABinaryFileFailsWithTheModelEmpty) {
  const std::string whole = SmallBinary();
  TempDir dir;
  for (size_t size = 0; size < whole.size(); ++size) {
    const std::string path = dir.Write("cut.ply", whole.substr(0, size));
    MeshModel model;
    MeshReadReport report;
    ASSERT_EQ(ReadPly(path.c_str(), model, nullptr, &report), 1) << size;
    EXPECT_TRUE(IsEmpty(model)) << size;
    EXPECT_FALSE(report.problem.empty()) << size;
  }
  ScopedModel model;
  // Shows that the failures above came from the cuts and not from the file itself.
  EXPECT_EQ(ReadPly(dir.Write("whole.ply", whole).c_str(), model.model), 0);
}

// `elements` holds complete lines, each with its line end, and the data can be appended right
// after the result.
std::string Header(const std::string& format, const std::string& elements) {
  return "ply\nformat " + format + " 1.0\n" + elements + "end_header\n";
}
const std::string kVertexProps = "property float x\nproperty float y\nproperty float z\n";
const std::string kFaceProps = "property list uchar int vertex_indices\n";
// Copies the bytes as they lie in memory, which is little-endian order only on a little-endian
// machine; LeFloat does the same.
std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string LeFloat(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// One count byte and three indices of four bytes, 13 in all, as kFaceProps declares them. The
// indices are unsigned so that the same bytes can serve as int or uint: 0xFFFFFFFF is read as -1
// where the list items are int.
std::string BinaryTriangle(uint32_t a, uint32_t b, uint32_t c) { return "\x03" + Le32(a) + Le32(b) + Le32(c); }
std::string BinaryVertices(int count) {
  std::string out;
  // Vertex i is (i, 1, 2), so each takes 12 bytes and all are finite.
  for (int i = 0; i < count; ++i) out += LeFloat(float(i)) + LeFloat(1) + LeFloat(2);
  return out;
}

// Each file has one thing wrong, and `problem` ties the failure to that thing, so a file refused
// for another reason does not pass.
struct BadCase {
  const char* name;
  std::string file;
  const char* problem;  // a part of the phrase the report must hold
};

const std::string kAsciiVertices3 = "0 0 0\n1 0 0\n0 1 0\n";
// The large counts are chosen to break careless arithmetic. 4294967296000 is 1000 times 2^32, so
// cut to 32 bits it would be 0. The list count 0xFFFFFFF0 asks for more than 17 billion bytes of
// indices where 4 are left. The index 0x80000000 is declared uint and must be reported as
// 2147483648, not as a negative number. Records are numbered from 0, so a file that declares
// 1000000 vertices and holds three fails at vertex 3.
const BadCase kBadCases[] = {
    {"no magic", "plx\nformat ascii 1.0\nend_header\n", "ply"},
    {"unknown format", Header("binary_middle_endian", "element vertex 1\n" + kVertexProps) + "0 0 0\n", "format"},
    {"no end_header", "ply\nformat ascii 1.0\nelement vertex 1\n" + kVertexProps, "end_header"},
    {"property before element", Header("ascii", kVertexProps + "element vertex 1\n") + "0 0 0\n", "property"},
    {"unknown type", Header("ascii", "element vertex 1\nproperty float128 x\n") + "0\n", "type"},
    {"list x", Header("ascii", "element vertex 1\nproperty list uchar float x\nproperty float y\nproperty float z\n"),
     "x"},
    {"no z", Header("ascii", "element vertex 1\nproperty float x\nproperty float y\n") + "0 0\n", "z"},
    {"negative count", Header("ascii", "element vertex -1\n" + kVertexProps), "negative"},
    {"binary vertex count lies",
     Header("binary_little_endian", "element vertex 1000000\n" + kVertexProps) + BinaryVertices(3), "vertex 3 of"},
    {"binary huge vertex count",
     Header("binary_little_endian", "element vertex 4294967296000\n" + kVertexProps) + BinaryVertices(3), "vertices"},
    {"binary huge face count",
     Header("binary_little_endian", "element vertex 3\n" + kVertexProps + "element face 99999999999\n" + kFaceProps) +
         BinaryVertices(3) + BinaryTriangle(0, 1, 2),
     "face"},
    {"binary huge list",
     Header("binary_little_endian", "element vertex 3\n" + kVertexProps + "element face 1\n" +
                                        "property list uint int vertex_indices\n") +
         BinaryVertices(3) + Le32(0xFFFFFFF0u) + Le32(0),
     "face 0 of 1: the data ends"},
    {"binary index beyond",
     Header("binary_little_endian", "element vertex 3\n" + kVertexProps + "element face 1\n" + kFaceProps) +
         BinaryVertices(3) + BinaryTriangle(0, 1, 3),
     "face 0 of 1: index 3 beyond the 3 vertices"},
    {"binary negative index",
     Header("binary_little_endian", "element vertex 3\n" + kVertexProps + "element face 1\n" + kFaceProps) +
         BinaryVertices(3) + BinaryTriangle(0, 0xFFFFFFFFu, 2),
     "index -1"},
    {"binary unsigned index above 2^31",
     Header("binary_little_endian", "element vertex 3\n" + kVertexProps + "element face 1\n" +
                                        "property list uchar uint vertex_indices\n") +
         BinaryVertices(3) + BinaryTriangle(0, 0x80000000u, 2),
     "index 2147483648"},
    {"binary negative list count",
     Header("binary_little_endian", "element vertex 3\n" + kVertexProps + "element face 1\n" +
                                        "property list char int vertex_indices\n") +
         BinaryVertices(3) + "\xFF" + Le32(0),
     "negative"},
    {"binary nan",
     Header("binary_little_endian", "element vertex 3\n" + kVertexProps) + BinaryVertices(2) +
         LeFloat(std::numeric_limits<float>::quiet_NaN()) + LeFloat(0) + LeFloat(0),
     "vertex 2 of 3: a coordinate that is not a finite number"},
    {"ascii vertex count lies",
     Header("ascii", "element vertex 4\n" + kVertexProps) + "0.25 0.25 0.25\n0.25 0.25 0.25\n0.25 0.25 0.25\n",
     "vertex 3 of 4: the data ends"},
    {"ascii huge count", Header("ascii", "element vertex 999999999999\n" + kVertexProps) + kAsciiVertices3,
     "cannot fit"},
    {"ascii face count lies",
     Header("ascii", "element vertex 3\n" + kVertexProps + "element face 2\n" + kFaceProps) + kAsciiVertices3 +
         "3 0 1 2\n",
     "face 1 of 2: the data ends"},
    {"ascii index beyond",
     Header("ascii", "element vertex 3\n" + kVertexProps + "element face 2\n" + kFaceProps) + kAsciiVertices3 +
         "3 0 1 2\n3 0 1 30\n",
     "face 1: index 30 beyond the 3 vertices"},
    {"ascii negative index",
     Header("ascii", "element vertex 3\n" + kVertexProps + "element face 1\n" + kFaceProps) + kAsciiVertices3 +
         "3 0 -1 2\n",
     "index -1"},
    {"ascii short face",
     Header("ascii", "element vertex 3\n" + kVertexProps + "element face 1\n" + kFaceProps) + kAsciiVertices3 +
         "4 0 1 2\n",
     "too few values"},
    {"ascii inf", Header("ascii", "element vertex 3\n" + kVertexProps) + "0 0 0\n1 inf 0\n0 1 0\n",
     "vertex 1 of 3: a coordinate that is not a finite number"},
    {"ascii nan", Header("ascii", "element vertex 3\n" + kVertexProps) + "0 0 0\n1 0 0\n0 1 nan\n", "vertex 2 of 3"},
    {"no vertices", Header("ascii", "element vertex 0\n" + kVertexProps), "no vertices"},
};

class PlyBadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(PlyBadFiles, FailWithTheModelEmptyAndSayWhy) {
  TempDir dir;
  const std::string path = dir.Write("bad.ply", GetParam().file);
  // Needs no freeing, because a failed read must leave no arrays behind; IsEmpty checks that
  // below.
  MeshModel model;
  MeshReadReport report;
  EXPECT_EQ(ReadPly(path.c_str(), model, nullptr, &report), 1);
  EXPECT_TRUE(IsEmpty(model));
  // Looks for the phrase anywhere in the message, and prints the whole message when it is not
  // there.
  EXPECT_NE(report.problem.find(GetParam().problem), std::string::npos) << report.problem;
}

INSTANTIATE_TEST_SUITE_P(Hostile, PlyBadFiles, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           std::string name;
                           // Works as for the good files; the case names must stay distinct after
                           // the replacement.
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

}  // namespace
