// Reads one mesh file and prints its counts: the whole-process load that the
// benchmark compares with other tools.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ketmo_load FILE.stl|FILE.wrl\n");
    return 2;
  }
  const char* path = argv[1];
  const char* dot = std::strrchr(path, '.');
  MeshModel model;
  const int result = (dot && strcasecmp(dot, ".wrl") == 0) ? ReadVrml(path, model) : ReadStl(path, model);
  if (result != 0) {
    std::fprintf(stderr, "could not read %s\n", path);
    return 1;
  }
  std::printf("nodes %d elements %d\n", model.nodeCount, model.elementCount);
  FreeMesh(model);
  return 0;
}
