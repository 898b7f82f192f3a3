#pragma once

#include <cstdint>

#include "mesh/length_unit.h"

// The surface mesh of one work area: nodes, triangle and quadrilateral
// elements that refer to nodes by position, and the bounds of the nodes.

struct MeshNode {
  double x;
  double y;
  double z;
};

struct MeshElement {
  int32_t indices[4];   // 0-based node positions; only the first cornerCount are used
  int32_t cornerCount;  // 3 or 4
};

struct MeshModel {
  int32_t nodeCount = 0;
  MeshNode* nodes = nullptr;
  int32_t elementCount = 0;
  MeshElement* elements = nullptr;
  double minX = 0, minY = 0, minZ = 0;
  double maxX = 0, maxY = 0, maxZ = 0;
  // Entries the two arrays hold; the counts never exceed them.
  int32_t nodeCapacity = 0;
  int32_t elementCapacity = 0;
  // What the coordinates are in, as the file read declared it; it stays with
  // the mesh through every edit, so that a 3MF written from it declares it too.
  LengthUnit unit = LengthUnit::kNone;
};

struct Vector3 {
  double x;
  double y;
  double z;
};

// Gives the model zero-filled arrays of the given capacities in place of the ones
// it held; the counts are left to the caller. 0 on success; 1 when the storage
// cannot be obtained, after raising the out-of-memory message.
int AllocateMesh(MeshModel& model, int32_t nodeCapacity, int32_t elementCapacity);

// Gives the model's element array room for at least `capacity` elements,
// keeping the elements it holds (a larger array when needed, grown by at
// least half so that repeated additions stay linear). 0 on success; 1 when the
// storage cannot be obtained, after raising the out-of-memory message; the
// model is then unchanged.
int ReserveElements(MeshModel& model, int32_t capacity);

// Sets the bounds from the nodes; needs at least one node.
void ComputeBounds(MeshModel& model);

// Releases both arrays and sets both counts to 0; the bounds and the unit stay.
void FreeMesh(MeshModel& model);

// Reverses an element's orientation: its corners in the opposite order (a
// triangle a b c becomes a c b, a quadrilateral a b c d becomes d c b a).
void FlipCorners(MeshElement& element);

// Unit normal of the triangle p0 p1 p2 (counter-clockwise side), or the zero
// vector when the cross product has no length or is not a number.
Vector3 FacetNormal(const MeshNode& p0, const MeshNode& p1, const MeshNode& p2);

// The out-of-memory message goes through a handler so that the application can
// show it in a message box; the default handler writes it to standard error.
using MeshMessageHandler = void (*)(const char* text);
MeshMessageHandler SetOutOfMemoryHandler(MeshMessageHandler handler);
// Raises the out-of-memory message; returns 1.
int ReportOutOfMemory();
