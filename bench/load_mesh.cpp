// Reads one mesh file and prints its counts: the whole-process load that the
// benchmark compares with other tools.
#include <cstdio>

#include "mesh/mesh_formats.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ketmo_load FILE (.stl .wrl .obj .ply .off .3mf)\n");
    return 2;
  }
  const char* path = argv[1];
  MeshModel model;
  if (ketmo::ReadMeshFile(path, model) != 0) {
    std::fprintf(stderr, "could not read %s\n", path);
    return 1;
  }
  std::printf("nodes %d elements %d\n", model.nodeCount, model.elementCount);
  FreeMesh(model);
  return 0;
}
