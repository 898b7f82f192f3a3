/*
 * Checks that the mesh readers and writers use a decimal point while the process locale is German,
 * where printf writes a comma. CommaLocale switches the locale for its own lifetime, and the test
 * does all its reading and writing inside that. The STL file is read first, and the model it gives
 * is then written as STL, VRML and OBJ, so a wrong number in the first read also spoils the later
 * comparisons. The 3MF input is separate.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <string>

#include "mesh/mesh_writers.h"
#include "mesh/obj_writer.h"
#include "mesh/threemf_writer.h"
#include "mesh/stl_reader.h"
#include "mesh/threemf_reader.h"
#include "mesh/vrml_reader.h"
#include "mesh_test_support.h"

namespace {

// The desktop program runs under the user's locale; mesh files always use a
// decimal point whatever it is.
class CommaLocale {
 public:
  CommaLocale() {
    const char* old = setlocale(LC_ALL, nullptr);
    // Copied at once: the text setlocale returns may be overwritten by the next call, and the
    // destructor needs it later.
    m_old = old ? old : "C";
    // A null result means the locale is not installed and the old one is still in force.
    m_active = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaLocale() { setlocale(LC_ALL, m_old.c_str()); }
  bool Active() const { return m_active; }

 private:
  std::string m_old;
  bool m_active = false;
};

TEST(Locale, ReadersAndWritersUseADecimalPointUnderACommaLocale) {
  TempDir dir;
  CommaLocale locale;
  ASSERT_TRUE(locale.Active()) << "de_DE.UTF-8 is missing: scripts/install-deps generates it";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the locale really writes a comma

  // Covers signs, exponents, a missing leading zero and hexadecimal (0x10 is 16). 1e400 is beyond
  // a double, so the x of node 1 is not compared.
  const std::string stl = dir.Write("in.stl", "solid\nfacet\nvertex 1.5 -2.25e1 0x10\nvertex 1e400 .5 3\nvertex 0 0 7.125\n");
  ScopedModel model;
  ASSERT_EQ(ReadStl(stl.c_str(), model.model), 0);
  EXPECT_EQ(model.model.nodes[0].x, 1.5);
  EXPECT_EQ(model.model.nodes[0].y, -22.5);
  EXPECT_EQ(model.model.nodes[0].z, 16.0);
  EXPECT_EQ(model.model.nodes[1].y, 0.5);
  EXPECT_EQ(model.model.nodes[2].z, 7.125);

  const std::string out = dir.File("out.stl");
  ASSERT_EQ(WriteStlAscii(out.c_str(), model.model), 0);
  EXPECT_NE(ReadFileBytes(out).find("vertex 1.500000e+000 -2.250000e+001 1.600000e+001\r\n"), std::string::npos);

  const std::string wrl = dir.File("out.wrl");
  ASSERT_EQ(WriteVrml(wrl.c_str(), model.model), 0);
  EXPECT_NE(ReadFileBytes(wrl).find("  1.500000e+000  -2.250000e+001   1.600000e+001\r\n"), std::string::npos);
  ScopedModel back;
  ASSERT_EQ(ReadVrml(wrl.c_str(), back.model), 0);
  EXPECT_EQ(back.model.nodes[2].z, 7.125);

  const std::string obj = dir.File("out.obj");
  ASSERT_EQ(WriteObj(obj.c_str(), model.model), 0);
  EXPECT_NE(ReadFileBytes(obj).find("\nv 1.5 -22.5 16\n"), std::string::npos);
  const std::string model3mf =
      "<model xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources><object id=\"1\"><mesh>"
      "<vertices><vertex x=\"1.5\" y=\"-2.25e1\" z=\"0\"/><vertex x=\"0\" y=\".5\" z=\"0\"/>"
      "<vertex x=\"0\" y=\"0\" z=\"7.125\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/>"
      "</triangles></mesh></object></resources><build><item objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 0.25 0 0\"/>"
      "</build></model>";
  const std::string threemf = WriteZip(dir.File("in.3mf"), {{"3D/3dmodel.model", model3mf}});
  ScopedModel placed;
  ASSERT_EQ(Read3mf(threemf.c_str(), placed.model), 0);
  // The last three numbers of the transform are the shift: 1.5 + 0.25 = 1.75, with y and z
  // unmoved.
  EXPECT_EQ(placed.model.nodes[0].x, 1.75);
  EXPECT_EQ(placed.model.nodes[0].y, -22.5);
  EXPECT_EQ(placed.model.nodes[1].y, 0.5);
  EXPECT_EQ(placed.model.nodes[2].z, 7.125);
}

}  // namespace
