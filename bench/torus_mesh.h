#pragma once

#include <cstdint>
#include <string>

#include "mesh/mesh_model.h"

// A finely tessellated closed torus of about `facets` triangles with shared nodes.
void MakeTorus(MeshModel& model, int64_t facets);

// Binary STL of the model's triangles; false when the file cannot be written.
bool WriteBinaryStl(const std::string& path, const MeshModel& model);

// PLY of the model's nodes (as float) and elements, binary little-endian or ASCII.
bool WritePly(const std::string& path, const MeshModel& model, bool binary);
