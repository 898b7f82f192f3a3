#pragma once

#include "mesh/mesh_model.h"

namespace ketmo {

// Where a 3MF object is put: the twelve numbers "m00 m01 m02 m10 m11 m12 m20
// m21 m22 m30 m31 m32" of a 4x4 matrix whose last column is 0 0 0 1. Points
// are rows multiplied from the left, so the last row m30 m31 m32 is the shift:
// x' = x m00 + y m10 + z m20 + m30, and so on for y' and z'.
struct AffinePlacement {
  double m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

inline MeshNode Place(const AffinePlacement& a, const MeshNode& p) {
  const double* m = a.m;
  return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
          p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

// A placement whose linear part has a negative determinant mirrors what it
// places: its triangles' corners must be taken in the other order for the
// copy to face outward as the original does.
inline bool Mirrors(const AffinePlacement& a) {
  const double* m = a.m;
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  return det < 0;
}

// The placement of a part placed by `inner` inside something placed by
// `outer`: with row vectors, p inner outer, so the product inner x outer.
inline AffinePlacement Compose(const AffinePlacement& inner, const AffinePlacement& outer) {
  AffinePlacement r;
  const double* a = inner.m;
  const double* b = outer.m;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) {
      double sum = a[row * 3 + 0] * b[0 + col] + a[row * 3 + 1] * b[3 + col] + a[row * 3 + 2] * b[6 + col];
      if (row == 3) sum += b[9 + col];
      r.m[row * 3 + col] = sum;
    }
  }
  return r;
}

}  // namespace ketmo
