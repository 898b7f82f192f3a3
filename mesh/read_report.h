#pragma once

#include <cstdint>
#include <string>

// What a reader passed over: data the file holds beside its mesh, which the
// mesh does not keep, so that a mesh written over its own file loses it.
// Flags of MeshReadReport::passedOver.
enum PassedOver : uint32_t {
  kPassedColours = 1u << 0,             // of vertices, faces, facets or materials
  kPassedNormals = 1u << 1,
  kPassedTextureCoordinates = 1u << 2,
  kPassedMaterials = 1u << 3,           // materials and material libraries
  kPassedNames = 1u << 4,               // groups and objects, with their names
  kPassedOtherProperties = 1u << 5,     // properties and elements of other kinds
};

// What a reader says about a file beyond its mesh: what it skipped, what the
// file declares, and, when it cannot be read, why.
struct MeshReadReport {
  // Faces of fewer than three corners, which give no element.
  int64_t skippedFaces = 0;
  // PassedOver flags: what the file holds that the mesh does not keep.
  uint32_t passedOver = 0;
  // The unit the file declares its coordinates in (3MF's "millimeter" and so
  // on); empty when it declares none.
  std::string unit;
  // Why a file cannot be read, as one English phrase for the command line's
  // message ("line 12: face index 0"); empty when it reads, or when the
  // reader has nothing more to say than that it is not a file of its format.
  std::string problem;
};
