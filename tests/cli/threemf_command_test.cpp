// 3MF packages through the command line, made and read back as a slicer
// makes and reads them: the unit a part is in stays with it, and a build that
// multiplies what its package holds is refused before it is placed.
#include <gtest/gtest.h>

#include <expat.h>

#include <filesystem>
#include <sstream>
#include <utility>

#include "support/check_meshes.h"
#include "support/temp_dir.h"
#include "support/zip_file.h"
#include "ketmo_process.h"

namespace {

const char kRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\""
    " Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

const char kModelRelationship[] = "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel";

// A package holding the model document.
std::string WritePackage(const TempDir& folder, const std::string& name, const std::string& model) {
  return WriteZip(folder.File(name), {{"_rels/.rels", kRelationships}, {"3D/3dmodel.model", model}});
}

// A model document in `unit` ("" for none) around the resources and build.
std::string Model(const std::string& unit, const std::string& resources, const std::string& build) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model" + (unit.empty() ? "" : " unit=\"" + unit + "\"") +
         " xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n<resources>\n" + resources +
         "</resources>\n<build>\n" + build + "</build>\n</model>\n";
}

// Object `id`: a closed cube of twelve triangles, 1.5 on a side, off the origin.
std::string Cube(int id) {
  std::string text = "<object id=\"" + std::to_string(id) + "\" type=\"model\"><mesh><vertices>\n";
  for (const MeshNode& n : check_meshes_detail::CubeCorners()) {
    text += "<vertex x=\"" + std::to_string(n.x * 1.5 + 2.25) + "\" y=\"" + std::to_string(n.y * 1.5 - 0.5) +
            "\" z=\"" + std::to_string(n.z * 1.5) + "\"/>\n";
  }
  text += "</vertices><triangles>\n";
  // Each face as the triangles (a b c) and (a c d).
  for (const std::vector<int32_t>& f : check_meshes_detail::kCubeFaces) {
    for (const auto& [b, c] : {std::pair{f[1], f[2]}, std::pair{f[2], f[3]}}) {
      text += "<triangle v1=\"" + std::to_string(f[0]) + "\" v2=\"" + std::to_string(b) + "\" v3=\"" +
              std::to_string(c) + "\"/>\n";
    }
  }
  return text + "</triangles></mesh></object>\n";
}

std::string Item(int id, const std::string& transform = "") {
  return "<item objectid=\"" + std::to_string(id) + "\"" + (transform.empty() ? "" : " transform=\"" + transform + "\"") +
         "/>\n";
}

// What a slicer takes for the part's unit: the unit attribute of the model
// element of the part that the package relationships name, read with libzip
// and expat; "(none)" when the element has none.
std::string SlicerUnit(const std::string& package) {
  struct Found {
    std::string modelPart;
    std::string unit = "(none)";
  } found;
  auto parse = [&found](const std::string& xml, XML_StartElementHandler start) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    XML_SetUserData(parser, &found);
    XML_SetStartElementHandler(parser, start);
    EXPECT_EQ(XML_Parse(parser, xml.data(), int(xml.size()), 1), XML_STATUS_OK) << xml.substr(0, 200);
    XML_ParserFree(parser);
  };
  parse(ReadZipEntry(package, "_rels/.rels"), [](void* data, const char*, const char** attributes) {
    std::string type, target;
    for (const char** a = attributes; *a; a += 2) {
      if (std::string(a[0]) == "Type") type = a[1];
      if (std::string(a[0]) == "Target") target = a[1];
    }
    if (type == kModelRelationship) static_cast<Found*>(data)->modelPart = target.substr(target.find_first_not_of('/'));
  });
  EXPECT_FALSE(found.modelPart.empty()) << package;
  if (found.modelPart.empty()) return {};
  parse(ReadZipEntry(package, found.modelPart), [](void* data, const char* name, const char** attributes) {
    if (std::string(name) != "http://schemas.microsoft.com/3dmanufacturing/core/2015/02 model") return;
    for (const char** a = attributes; *a; a += 2) {
      if (std::string(a[0]) == "unit") static_cast<Found*>(data)->unit = a[1];
    }
  });
  return found.unit;
}

// What --info says of a file but its name and the time the read took.
std::string Info(const std::string& path) {
  const Outcome run = Ketmo({"--info", path});
  EXPECT_EQ(run.status, 0) << path << ": " << run.err;
  std::istringstream lines(run.out);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("file: ", 0) != 0 && line.rfind("read in: ", 0) != 0) kept += line + "\n";
  }
  return kept;
}

TEST(ThreeMfCommandTest, APartKeepsItsUnitThroughConvertAndRepairAsASlicerReadsIt) {
  TempDir folder;
  for (const std::string unit : {"micron", "millimeter", "centimeter", "inch", "foot", "meter"}) {
    SCOPED_TRACE(unit);
    const std::string part = WritePackage(folder, "part.3mf", Model(unit, Cube(1), Item(1)));
    const std::string info = Info(part);
    EXPECT_NE(info.find("unit: " + unit + "\n"), std::string::npos) << info;
    // To 3MF and back to 3MF: the same counts, bounds and unit, and the unit
    // in the written file's model element.
    const std::string there = folder.File("there.3mf"), back = folder.File("back.3mf");
    const Outcome convert = Ketmo({"--convert", part, there, there, back});
    ASSERT_EQ(convert.status, 0) << convert.err;
    for (const std::string& written : {there, back}) {
      EXPECT_EQ(Info(written), info) << written;
      EXPECT_EQ(SlicerUnit(written), unit) << written;
    }
    const std::string repaired = folder.File("repaired.3mf");
    const Outcome repair = Ketmo({"--repair", part, repaired});
    ASSERT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(SlicerUnit(repaired), unit);
    EXPECT_NE(Info(repaired).find("unit: " + unit + "\n"), std::string::npos);
  }
  // A 3MF that names no unit is in millimetres; a mesh from a format without
  // units has none, and is written to 3MF as millimetres, its numbers as they are.
  const std::string unnamed = WritePackage(folder, "unnamed.3mf", Model("", Cube(1), Item(1)));
  EXPECT_NE(Info(unnamed).find("unit: millimeter\n"), std::string::npos);
  const std::string stl = folder.File("part.stl"), fromStl = folder.File("from-stl.3mf");
  ASSERT_EQ(Ketmo({"--convert", unnamed, stl, stl, fromStl}).status, 0);
  const std::string stlInfo = Info(stl);
  EXPECT_NE(stlInfo.find("unit: none declared (millimetres when written as 3MF)\n"), std::string::npos) << stlInfo;
  EXPECT_EQ(SlicerUnit(fromStl), "millimeter");
  EXPECT_EQ(Info(fromStl).substr(0, Info(fromStl).find("unit:")), stlInfo.substr(0, stlInfo.find("unit:")));
}

// Components that place components multiply: four copies of the object below,
// ten levels deep, place a million triangles from a few hundred bytes.
std::string MultiplyingModel() {
  std::string resources =
      "<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
      "<vertex x=\"0\" y=\"1\" z=\"0\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/></triangles>"
      "</mesh></object>\n";
  for (int level = 2; level <= 11; ++level) {
    resources += "<object id=\"" + std::to_string(level) + "\"><components>";
    for (int k = 0; k < 4; ++k) resources += "<component objectid=\"" + std::to_string(level - 1) + "\"/>";
    resources += "</components></object>\n";
  }
  return Model("", resources, Item(11));
}

TEST(ThreeMfCommandTest, ABuildThatMultipliesItsPackageIsRefusedAndAPlateOfCopiesOpens) {
  TempDir folder;
  const std::string bomb = WritePackage(folder, "bomb.3mf", MultiplyingModel());
  const uintmax_t bytes = std::filesystem::file_size(bomb);
  ASSERT_LT(bytes, 1000u);
  const std::string thumbnail = folder.File("bomb.png");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--info", bomb}, {"--thumbnail", bomb, thumbnail, "128"}}) {
    const Outcome run = Ketmo(arguments, kWithoutDisplay);
    EXPECT_EQ(run.status, 1) << Joined(arguments);
    EXPECT_EQ(run.err, "ketmo: cannot read " + bomb + ": the build places 1048576 triangles from a package of " +
                           std::to_string(bytes) + " bytes\n");
  }
  EXPECT_FALSE(std::filesystem::exists(thumbnail));

  // Five hundred copies of a part on a plate, each placed by a build item of its own.
  std::string items;
  for (int i = 0; i < 500; ++i) {
    items += Item(1, "1 0 0 0 1 0 0 0 1 " + std::to_string(i % 25 * 4) + " " + std::to_string(i / 25 * 4) + " 0");
  }
  const std::string plate = WritePackage(folder, "plate.3mf", Model("millimeter", Cube(1), items));
  EXPECT_NE(Info(plate).find("elements: 6000\n"), std::string::npos);
  const struct {
    std::vector<std::string> limit;
    int status;
    std::string message;
  } thumbnails[] = {
      {{}, 0, ""},
      {{"--max-elements", "6000"}, 0, ""},
      {{"--max-elements", "5999"}, 1, "ketmo: cannot read " + plate + ": 6000 elements, more than the 5999 of --max-elements\n"},
  };
  for (const auto& t : thumbnails) {
    const std::string out = folder.File("plate.png");
    std::filesystem::remove(out);
    std::vector<std::string> arguments = {"--thumbnail", plate, out, "128"};
    arguments.insert(arguments.end(), t.limit.begin(), t.limit.end());
    const Outcome run = Ketmo(arguments, kWithoutDisplay);
    EXPECT_EQ(run.status, t.status) << Joined(arguments);
    EXPECT_EQ(run.err, t.message);
    EXPECT_EQ(std::filesystem::exists(out), t.status == 0) << Joined(arguments);
  }
}

}  // namespace
