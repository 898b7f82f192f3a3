#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the fuzz targets check for one input. The same checks replay the stored
// inputs in the normal test suite. Each returns an empty string when the input
// passed, otherwise what went wrong.
//
// The first byte of an input is not file content: it chooses how the file is
// read (see DecodeOptions); the rest is the file.

namespace ketmo::fuzz {

struct InputOptions {
  uint64_t chunkBytes;  // text chunk size for the first read; 0 for the readers' default
  bool vrml;            // the round trip reads the file as VRML rather than STL
};

// Bit 0 picks the format of the round trip. Most values keep the default chunk
// size; from 0xE0 up, bits 1 to 4 give a tiny one (1 to 16 bytes, but no more
// than kMostTinyChunks chunks in the file), so that chunk borders fall
// everywhere and both threads take part.
constexpr uint64_t kMostTinyChunks = 16;
InputOptions DecodeOptions(uint8_t byte, size_t fileBytes);

// ReadStl: the result, the model it leaves, and the same model whatever the
// chunk size.
std::string CheckStlReader(const uint8_t* data, size_t size);

// ReadVrml: the same checks, and every index inside the node array.
std::string CheckVrmlReader(const uint8_t* data, size_t size);

// ReadObj: the same checks as for VRML; a failure names its problem and a
// read counts no more skipped faces than the file has lines.
std::string CheckObjReader(const uint8_t* data, size_t size);
// ReadPly and ReadOff: the same checks; a failure must say why.
std::string CheckPlyReader(const uint8_t* data, size_t size);
std::string CheckOffReader(const uint8_t* data, size_t size);

// A mesh read from the input is written with WriteStlAscii, WriteStlBinary and
// WriteVrml and read back: the same counts, corners and identical coordinates
// (binary STL: the nearest floats), unless a writer reports a failure.
// Read3mf: the model checks, triangles only, and a reason for every failure.
// With bit 0 of the first byte set, the rest is not a package but the XML of
// a model, which the check puts into one (as 3D/3dmodel.model and again as
// 3D/Objects/object_1.model, for p:path) so that the mutations reach the XML
// past the zip's checksums.
std::string CheckThreeMfReader(const uint8_t* data, size_t size);

// A mesh read from the input is written with WriteStlAscii and with WriteVrml
// and read back: the same counts, corners and identical coordinates, unless a
// writer reports a failure.
std::string CheckRoundTrip(const uint8_t* data, size_t size);

// A mesh read from the input (as the round trip reads it) is checked, the
// search for crossing elements included, then repaired (clean-up,
// orientation, holes) and checked again: the findings lie within the mesh, the
// counts of the repair add up, and no degenerate element is left but a patch's.
std::string CheckRepair(const uint8_t* data, size_t size);

}  // namespace ketmo::fuzz
