// Writes a closed torus of about FACETS triangles as binary STL:
//   ketmo_write_torus_stl FACETS PATH
#include <cstdio>
#include <cstdlib>

#include "torus_mesh.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FACETS PATH\n", argv[0]);
    return 2;
  }
  MeshModel torus;
  MakeTorus(torus, std::atoll(argv[1]));
  const bool written = WriteBinaryStl(argv[2], torus);
  std::printf("%s: %d facets\n", argv[2], torus.elementCount);
  FreeMesh(torus);
  return written ? 0 : 1;
}
