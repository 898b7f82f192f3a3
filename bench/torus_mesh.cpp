#include "torus_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

void MakeTorus(MeshModel& model, int64_t facets) {
  const int rings = std::max(3, int(std::lround(std::sqrt(double(facets) / 4.0))));
  const int segments = std::max(3, int(std::lround(double(facets) / (2.0 * rings))));
  AllocateMesh(model, rings * segments, 2 * rings * segments);
  const double kPi = 3.14159265358979323846;
  for (int r = 0; r < rings; ++r) {
    const double u = 2 * kPi * r / rings;
    for (int s = 0; s < segments; ++s) {
      const double v = 2 * kPi * s / segments;
      model.nodes[r * segments + s] = {(3 + std::cos(v)) * std::cos(u) * 10, (3 + std::cos(v)) * std::sin(u) * 10,
                                       std::sin(v) * 10};
    }
  }
  int32_t e = 0;
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const int32_t a = r * segments + s;
      const int32_t b = ((r + 1) % rings) * segments + s;
      const int32_t c = ((r + 1) % rings) * segments + (s + 1) % segments;
      const int32_t d = r * segments + (s + 1) % segments;
      model.elements[e++] = {{a, b, c, 0}, 3};
      model.elements[e++] = {{a, c, d, 0}, 3};
    }
  }
  model.nodeCount = rings * segments;
  model.elementCount = e;
}

bool WriteBinaryStl(const std::string& path, const MeshModel& model) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  char header[80] = "binary STL written by the Ketmo benchmark";
  const uint32_t count = uint32_t(model.elementCount);
  bool ok = std::fwrite(header, 1, 80, file) == 80 && std::fwrite(&count, 4, 1, file) == 1;
  std::vector<char> block;
  for (int32_t e = 0; e < model.elementCount && ok; ++e) {
    const MeshElement& element = model.elements[e];
    float record[12];
    const Vector3 n = FacetNormal(model.nodes[element.indices[0]], model.nodes[element.indices[1]],
                                  model.nodes[element.indices[2]]);
    record[0] = float(n.x), record[1] = float(n.y), record[2] = float(n.z);
    for (int k = 0; k < 3; ++k) {
      const MeshNode& p = model.nodes[element.indices[k]];
      record[3 + 3 * k] = float(p.x), record[4 + 3 * k] = float(p.y), record[5 + 3 * k] = float(p.z);
    }
    const size_t at = block.size();
    block.resize(at + 50);
    std::memcpy(&block[at], record, 48);
    block[at + 48] = block[at + 49] = 0;
    if (block.size() >= (1 << 20)) {
      ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
      block.clear();
    }
  }
  ok = ok && std::fwrite(block.data(), 1, block.size(), file) == block.size();
  return std::fclose(file) == 0 && ok;
}
