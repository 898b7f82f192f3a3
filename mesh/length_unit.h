#pragma once

#include <cstdint>

// The unit a mesh's coordinates are in, as its file declares it. Of the
// formats read, only 3MF declares one (millimetres when its model names
// none); a mesh from any other format has none, and its numbers are written
// as they are whatever the format.
enum class LengthUnit : uint8_t { kNone, kMicron, kMillimeter, kCentimeter, kInch, kFoot, kMeter };

// The name 3MF gives the unit ("inch"); null for kNone.
const char* UnitName(LengthUnit unit);

// The unit of a 3MF unit name, compared exactly as the format spells it;
// kNone for any other text.
LengthUnit UnitOfName(const char* name);
