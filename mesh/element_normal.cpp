/*
 * Turns an element's corners into a unit normal: LessPlace picks the corner to fan from, then the
 * cross products of the fan's triangles are summed and scaled.
 */
#include "mesh/element_normal.h"

#include <cmath>

#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

// -1, 0 or 1; a value that is not a number after every number.
int Compare(double a, double b) {
  if (a < b) return -1;
  if (b < a) return 1;
  // Equal values get here too and give 0, as do two NaNs.
  const bool aNone = std::isnan(a), bNone = std::isnan(b);
  return aNone == bNone ? 0 : aNone ? 1 : -1;
}

}  // namespace

bool LessPlace(const MeshNode& a, const MeshNode& b) {
  if (const int x = Compare(a.x, b.x)) return x < 0;
  if (const int y = Compare(a.y, b.y)) return y < 0;
  return Compare(a.z, b.z) < 0;
}

Vector3 ElementNormal(const MeshModel& model, int32_t element) {
  const MeshElement& e = model.elements[element];
  const int32_t count = e.cornerCount;
  int32_t first = 0;
  for (int32_t k = 1; k < count; ++k) {
    if (LessPlace(model.nodes[e.indices[k]], model.nodes[e.indices[first]])) first = k;
  }
  auto at = [&](int32_t k) {
    const MeshNode& node = model.nodes[e.indices[(first + k) % count]];
    return Vector3{node.x, node.y, node.z};
  };
  const Vector3 origin = at(0);
  Vector3 sum{0, 0, 0};
  // A quadrilateral adds two triangles, k = 1 and 2; with two corners the loop adds nothing and
  // the sum stays zero.
  for (int32_t k = 1; k + 1 < count; ++k) sum = Plus(sum, Cross(Minus(at(k), origin), Minus(at(k + 1), origin)));
  return Unit(sum);
}

}  // namespace ketmo
