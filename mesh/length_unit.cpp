/*
 * Turns units into names and names back into units by searching one shared table, so the two
 * directions agree.
 */
#include "mesh/length_unit.h"

#include <cstring>

namespace {

struct NamedUnit {
  LengthUnit unit;
  const char* name;
};

constexpr NamedUnit kNames[] = {
    {LengthUnit::kMicron, "micron"}, {LengthUnit::kMillimeter, "millimeter"}, {LengthUnit::kCentimeter, "centimeter"},
    {LengthUnit::kInch, "inch"},     {LengthUnit::kFoot, "foot"},             {LengthUnit::kMeter, "meter"},
};

}  // namespace

const char* UnitName(LengthUnit unit) {
  for (const NamedUnit& named : kNames) {
    if (named.unit == unit) return named.name;
  }
  // kNone ends here, as it has no row in the table.
  return nullptr;
}

LengthUnit UnitOfName(const char* name) {
  for (const NamedUnit& named : kNames) {
    // strcmp needs a non-null, terminated `name`; case counts, so "Inch" matches no row.
    if (std::strcmp(named.name, name) == 0) return named.unit;
  }
  return LengthUnit::kNone;
}
