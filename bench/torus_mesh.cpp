/*
 * Builds a closed triangle torus and writes meshes as binary STL or PLY. The torus is a grid of
 * rings and segments that wraps round in both directions, so neighbouring triangles share nodes by
 * index and no edge stays open. Both writers gather bytes in memory, pass them to stdio in pieces
 * of about 1 MiB, and return false when opening, writing or closing the file fails.
 */
#include "torus_mesh.h"

#include "mesh/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

void MakeTorus(MeshModel& model, int64_t facets) {
  // Two triangles fill each grid cell, with about twice as many segments as rings: 1,000,000
  // facets give sqrt(250000) = 500 rings and 1000 segments, so 500,000 nodes. Other counts are
  // rounded, and the minimum of 3 keeps a tiny torus closed.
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
      // The modulo joins the last ring and segment to the first. Both triangles run
      // counter-clockwise seen from outside, so by the right-hand rule their normals point
      // outwards.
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
    // A facet takes 50 bytes: twelve floats (normal, then three corners) and a two-byte attribute
    // count of zero.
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
  // Closing comes first in the expression, so it happens even after a failed write, and an error
  // while stdio empties its buffer counts too.
  return std::fclose(file) == 0 && ok;
}

bool WritePly(const std::string& path, const MeshModel& model, bool binary) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::string out = std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
                    " 1.0\ncomment written by the Ketmo benchmark\nelement vertex " + std::to_string(model.nodeCount) +
                    "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                    std::to_string(model.elementCount) + "\nproperty list uchar int vertex_indices\nend_header\n";
  bool ok = true;
  auto flush = [&](bool always) {
    if (!always && out.size() < (1 << 20)) return;
    // After a failure nothing more is written, yet the text is still cleared, so memory stays
    // bounded while the loops run on.
    ok = ok && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    out.clear();
  };
  char text[3 * ketmo::kMaxExpText + 4];
  for (int32_t n = 0; n < model.nodeCount; ++n) {
    const float xyz[3] = {float(model.nodes[n].x), float(model.nodes[n].y), float(model.nodes[n].z)};
    if (binary) {
      // The raw bytes match the header's format on a little-endian machine.
      out.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    } else {
      char* end = text;
      for (float v : xyz) {
        end = ketmo::FormatExpRoundTrip(end, v);
        *end++ = ' ';
      }
      // Turns the space after the third number into the line end.
      end[-1] = '\n';
      out.append(text, size_t(end - text));
    }
    flush(false);
  }
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    if (binary) {
      out += char(element.cornerCount);
      out.append(reinterpret_cast<const char*>(element.indices), 4 * size_t(element.cornerCount));
    } else {
      out += std::to_string(element.cornerCount);
      for (int c = 0; c < element.cornerCount; ++c) out += " " + std::to_string(element.indices[c]);
      out += '\n';
    }
    flush(false);
  }
  flush(true);
  return std::fclose(file) == 0 && ok;
}
