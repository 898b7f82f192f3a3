// What each reader says it passed over: the data a file holds beside its
// mesh, which a mesh written over the file would lose.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mesh/mesh_formats.h"
#include "mesh/mesh_writers.h"
#include "mesh/ply_writer.h"
#include "mesh_test_support.h"
#include "support/check_meshes.h"

namespace {

// The kinds are bits that a report joins with |, so nothing passed over is 0.
constexpr uint32_t kNothing = 0;
constexpr uint32_t kColours = kPassedColours;
constexpr uint32_t kNormals = kPassedNormals;
constexpr uint32_t kTexture = kPassedTextureCoordinates;
constexpr uint32_t kMaterials = kPassedMaterials;
constexpr uint32_t kNames = kPassedNames;
constexpr uint32_t kOther = kPassedOtherProperties;

// Ends with a line end, so that the cases can append further lines directly.
const std::string kObjMesh = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// A triangle as ASCII PLY, with more vertex and face properties and their
// values, and more elements declared after the face (`elements`) with their
// records (`records`).
std::string Ply(const std::string& vertexProperties, const std::string& vertex, const std::string& faceProperties = "",
                const std::string& face = "", const std::string& elements = "", const std::string& records = "") {
  // The same extra values follow each of the three vertices. Property and element lines must end
  // with a line end, and the values must begin with a space because they are joined to the last
  // number: " 1" gives the record "0 0 0 1".
  return "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n" +
         vertexProperties + "element face 1\nproperty list uchar int vertex_indices\n" + faceProperties + elements +
         "end_header\n0 0 0" + vertex + "\n1 0 0" + vertex + "\n0 1 0" + vertex + "\n3 0 1 2" + face + "\n" + records;
}

// As in Ply, the extra values need a leading space. The counts stay at three vertices and one face
// whatever the keyword.
std::string Off(const std::string& keyword, const std::string& vertex, const std::string& face = "") {
  return keyword + "\n3 1 0\n0 0 0" + vertex + "\n1 0 0" + vertex + "\n0 1 0" + vertex + "\n3 0 1 2" + face + "\n";
}

// A binary STL of one facet: the header's 80 bytes, then the facet with its attribute word.
std::string BinaryStl(const std::string& header, uint16_t attribute) {
  std::string bytes = header;
  // Pads a short header with spaces and would cut a long one, because the facet count must start
  // at byte 80.
  bytes.resize(80, ' ');
  const uint32_t count = 1;
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  // The normal comes first, then the three corners. With the count and the attribute word the file
  // has 80 + 4 + 48 + 2 = 134 bytes.
  const float floats[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  bytes.append(reinterpret_cast<const char*>(floats), sizeof floats);
  bytes.append(reinterpret_cast<const char*>(&attribute), 2);
  return bytes;
}

// The package's root relationships, which lead a reader to the model part. The target must match
// the name under which the test stores the model in the zip.
const char kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>\n";

// A model of `objects` one-triangle objects, the first `named` of them with a name, beside `resources`.
std::string Model(const std::string& resources, int objects, int named) {
  // The prefix m is declared whether or not it is used, so that `resources` may hold elements of
  // the materials extension.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
      "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\" "
      "xmlns:m=\"http://schemas.microsoft.com/3dmanufacturing/material/2015/02\"><resources>" + resources;
  std::string build;
  for (int id = 1; id <= objects; ++id) {
    // Objects take the ids from 1 upwards, so resources need ids beyond them; the cases use 8 and
    // 9. With three objects and one named, only object 1 gets a name, "part 1".
    text += "<object id=\"" + std::to_string(id) + "\" type=\"model\"" +
            (id <= named ? " name=\"part " + std::to_string(id) + "\"" : "") +
            "><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
            "<vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/>"
            "</triangles></mesh></object>";
    // Each object is also placed in the build section, which is what makes it part of the printed
    // model.
    build += "<item objectid=\"" + std::to_string(id) + "\"/>";
  }
  return text + "</resources><build>" + build + "</build></model>\n";
}

TEST(PassedOver, EachReaderNamesWhatTheFileHoldsBesideItsMesh) {
  const struct {
    const char* name;  // its ending chooses the reader
    std::string bytes;
    // The exact set of bits, so a kind reported without cause fails as well as a missing one. For
    // example, "vn" inside an OBJ comment must add nothing, while "vn" continued over a line end
    // by a backslash still counts. For binary STL either a nonzero attribute word or a header that
    // begins with COLOR= is enough for colours.
    uint32_t passed;
  } cases[] = {
      {"plain.obj", kObjMesh, kNothing},
      {"textured.obj", "mtllib a.mtl\n" + kObjMesh + "vt 0 0\nusemtl skin\nf 1/1 2/1 3/1\n", kTexture | kMaterials},
      {"normals.obj", kObjMesh + "vn 0 0 1\n", kNormals},
      {"grouped.obj", "o body\n" + kObjMesh + "g left\n", kNames},
      {"joined.obj", kObjMesh + "vn \\\n0 0 1\n", kNormals},
      {"lines.obj", kObjMesh + "s 1\nl 1 2\n# vn in a comment\n", kNothing},
      {"plain.ply", Ply("", ""), kNothing},
      {"coloured.ply", Ply("property uchar red\nproperty uchar green\nproperty uchar blue\n", " 255 0 0"), kColours},
      {"normals.ply", Ply("property float nx\nproperty float ny\nproperty float nz\n", " 0 0 1"), kNormals},
      {"mapped.ply", Ply("property float u\nproperty float v\n", " 0 0"), kTexture},
      {"scanned.ply", Ply("property float confidence\n", " 1"), kOther},
      {"face colours.ply", Ply("", "", "property uchar red\n", " 9"), kColours},
      {"edges.ply", Ply("", "", "", "", "element edge 1\nproperty int vertex1\nproperty int vertex2\n", "0 1\n"), kOther},
      {"materials.ply", Ply("", "", "", "", "element material 1\nproperty uchar ambient_red\n", "9\n"), kMaterials},
      // An element without records holds nothing.
      {"no edges.ply", Ply("", "", "", "", "element edge 0\nproperty int vertex1\n"), kNothing},
      {"plain.off", Off("OFF", ""), kNothing},
      {"coloured.off", Off("COFF", " 1 0 0 1"), kColours},
      {"normals.off", Off("NOFF", " 0 0 1"), kNormals},
      {"both.off", Off("CNOFF", " 0 0 1 1 0 0 1"), kColours | kNormals},
      {"mapped.off", Off("STOFF", " 0 0"), kTexture},
      {"face colours.off", Off("OFF", "", " 255 0 0"), kColours},
      {"ascii.stl", "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
                    "endfacet\nendsolid a\n", kNothing},
      {"binary.stl", BinaryStl("binary", 0), kNothing},
      {"attributes.stl", BinaryStl("binary", 0x801F), kColours},
      {"materialise.stl", BinaryStl("COLOR=\xFF\x80\x00\xFF", 0), kColours},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name goes into the path unchanged, because ReadMeshFile picks the reader by the ending.
    const std::string path = dir.Write(c.name, c.bytes);
    ScopedModel model;
    MeshReadReport report;
    ASSERT_EQ(ketmo::ReadMeshFile(path.c_str(), model.model, nullptr, &report), 0) << report.problem;
    EXPECT_EQ(report.passedOver, c.passed);
  }
}

// The binary record has 13 bytes: three floats of zero bytes and one uchar. The zeros come from a
// counted string, since a literal would end at its first zero byte.
TEST(PassedOver, TheBinaryPlyReaderNamesAsTheAsciiOneAndKetmosOwnFilesHoldNothingMore) {
  TempDir dir;
  // The binary reader reads the same header: a coloured binary PLY is named as the ASCII one.
  const std::string binary = "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
                             "property float y\nproperty float z\nproperty uchar red\nend_header\n" +
                             std::string(12, '\0') + "\x7f";
  ScopedModel model;
  MeshReadReport report;
  ASSERT_EQ(ketmo::ReadMeshFile(dir.Write("binary.ply", binary).c_str(), model.model, nullptr, &report), 0)
      << report.problem;
  EXPECT_EQ(report.passedOver, kColours);

  // Ketmo's own files hold nothing it passes over.
  MeshModel cube = QuadrilateralCube();
  // Goes through the table of formats, so a format added there is tested here without a change.
  for (const ketmo::MeshFormat& format : ketmo::MeshFormats()) {
    const std::string path = dir.File(std::string("own") + format.endings.front());
    ASSERT_EQ(format.write(path.c_str(), cube), 0) << format.name;
    ScopedModel back;
    MeshReadReport own;
    // The file is read back by its ending alone, so this also needs each format's first ending to
    // lead to a reader that understands what the format writes.
    ASSERT_EQ(ketmo::ReadMeshFile(path.c_str(), back.model, nullptr, &own), 0) << format.name;
    EXPECT_EQ(own.passedOver, kNothing) << format.name;
  }
  // The cube is a plain model, so its arrays are released by hand, after the last format has been
  // written from it.
  FreeMesh(cube);
}

// A name counts only when there are several objects: one named object gives nothing, three objects
// with one name give kNames, and two without names give nothing.
TEST(PassedOver, A3mfNamesItsMaterialsColoursTexturesAndTheNamesOfSeveralObjects) {
  const struct {
    const char* name;
    std::string resources;
    // How many objects the model has, and how many of them, from the first on, carry a name.
    int objects, named;
    uint32_t passed;
  } cases[] = {
      {"one object", "", 1, 0, kNothing},
      {"one named object", "", 1, 1, kNothing},
      {"several objects without names", "", 2, 0, kNothing},
      {"several named objects", "", 3, 1, kNames},
      {"base materials", "<basematerials id=\"9\"><base name=\"red\" displaycolor=\"#FF0000\"/></basematerials>", 1,
       0, kMaterials},
      {"a colour group", "<m:colorgroup id=\"9\"><m:color color=\"#FF0000\"/></m:colorgroup>", 1, 0, kColours},
      {"a texture", "<m:texture2d id=\"8\" path=\"/t.png\" contenttype=\"image/png\"/>"
                    "<m:texture2dgroup id=\"9\" texid=\"8\"><m:tex2coord u=\"0\" v=\"0\"/></m:texture2dgroup>",
       1, 0, kTexture},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // The rows differ only in what Model is given; the relationships stay the same.
    const std::string path = WriteZip(dir.File("package.3mf"), {{"_rels/.rels", kRels},
                                                                {"3D/3dmodel.model", Model(c.resources, c.objects, c.named)}});
    ScopedModel model;
    MeshReadReport report;
    ASSERT_EQ(ketmo::ReadMeshFile(path.c_str(), model.model, nullptr, &report), 0) << c.name << report.problem;
    EXPECT_EQ(report.passedOver, c.passed) << c.name;
  }
}

}  // namespace
