// The files the randomized run opens.
#include "random_run_files.h"

#include <cstring>
#include <filesystem>

#include "mesh/mesh_model.h"
#include "mesh/mesh_writers.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "support/mesh_fixtures.h"
#include "support/temp_dir.h"

namespace {

// A grid of side x side squares in the plane z = 0, each cut into two
// triangles facing the viewer, as binary STL: 84 bytes of header and count,
// then 50 bytes per facet.
std::string BinaryGridStl(int side) {
  // A side of 6 gives 72 facets and 84 + 72 * 50 = 3684 bytes. The count is copied in the
  // machine's own byte order, and binary STL wants it little-endian.
  const uint32_t facets = uint32_t(2 * side * side);
  std::string bytes(80, ' ');
  bytes.append(reinterpret_cast<const char*>(&facets), 4);
  auto facet = [&bytes](float ax, float ay, float bx, float by, float cx, float cy) {
    // The normal comes first, then the three corners: 48 bytes, which the two zero bytes after
    // them bring to 50.
    const float values[12] = {0, 0, 1, ax, ay, 0, bx, by, 0, cx, cy, 0};
    bytes.append(reinterpret_cast<const char*>(values), sizeof values);
    bytes.append(2, '\0');
  };
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const float x = float(i), y = float(j);
      // Both triangles run counterclockwise seen from +z, matching their normal, and share the
      // diagonal from (x, y) to (x + 1, y + 1).
      facet(x, y, x + 1, y, x + 1, y + 1);
      facet(x, y, x + 1, y + 1, x, y + 1);
    }
  }
  return bytes;
}

// The fixed starting state gives the same bytes on every run, so a failing sequence can be
// repeated. The top byte is taken because the low bits of such a generator repeat quickly.
std::string Garbage(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = char(state >> 24);
  }
  return bytes;
}

}  // namespace

// Only a lower-case .wrl goes to the VRML reader; any other name is read as STL. The counts are
// set on failure too, so they mean something only when the result is true.
bool ReadCounts(const std::string& path, int32_t& nodes, int32_t& elements) {
  MeshModel mesh;
  const std::filesystem::path name(path);
  const int result = name.extension() == ".wrl" ? ReadVrml(path.c_str(), mesh) : ReadStl(path.c_str(), mesh);
  nodes = mesh.nodeCount;
  elements = mesh.elementCount;
  FreeMesh(mesh);
  return result == 0;
}

std::vector<RunFile> MakeRunFiles(const TempDir& folder, const std::string& samplesFolder) {
  std::vector<RunFile> files;
  MeshModel square = FrontSquare();
  WriteStlAscii(folder.File("square.stl").c_str(), square);
  WriteStlAscii(folder.File("SQUARE.STL").c_str(), square);
  WriteVrml(folder.File("quad.wrl").c_str(), square);
  WriteStlAscii(folder.File("square.obj").c_str(), square);
  FreeMesh(square);
  // STL gives three nodes of its own to every triangle.
  files.push_back({folder.File("square.stl"), true, 6, 2});
  files.push_back({folder.File("SQUARE.STL"), true, 6, 2});
  files.push_back({folder.File("quad.wrl"), true, 4, 1});
  // 72 triangles with three nodes each make 216 nodes.
  files.push_back({folder.Write("grid.stl", BinaryGridStl(6)), true, 216, 72});

  const std::string grid = BinaryGridStl(6);
  // The header still promises 72 facets, but the file ends 17 bytes into the 31st, after 1601
  // bytes.
  files.push_back({folder.Write("cut.stl", grid.substr(0, 84 + 50 * 30 + 17)), false});
  files.push_back({folder.Write("garbage.stl", Garbage(1001)), false});
  files.push_back({folder.Write("empty.stl", ""), false});
  files.push_back({folder.Write("unclosed.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\ncoord Coordinate {\n"
                                                "point [\n0 0 0,\n1 0 0,\n0 1 0\n]\n}\ncoordIndex [\n0, 1, 2, -1,\n"),
                   false});
  // Whatever is named .wrl without being a VRML 2.0 file with a mesh cannot be read.
  files.push_back({folder.Write("garbage.wrl", Garbage(777)), false});
  files.push_back({folder.Write("empty.wrl", ""), false});
  files.push_back({folder.Write("shapeless.wrl", "#VRML V2.0 utf8\nShape {}\n"), false});
  // Its content is the same ASCII STL as square.stl, so the name alone must cause the refusal.
  files.push_back({folder.File("square.obj"), false});
  files.push_back({folder.File("absent.stl"), false});

  // The expected counts of the samples come from the readers themselves; a sample that is absent
  // or unreadable is left out.
  for (const char* sample : {"pawn.stl", "pawn.wrl"}) {
    RunFile file{samplesFolder + "/" + sample, true};
    if (ReadCounts(file.path, file.nodes, file.elements)) files.push_back(file);
  }
  return files;
}
