#include "mesh/exact_predicates.h"

#include <cmath>

// Expansion arithmetic: a number held exactly as a sum of doubles whose bits
// do not overlap, smallest magnitude first (zeros dropped, at least one
// component). Its sign is the sign of its largest component. This file must be
// compiled without contracting a * b + c into a fused multiply-add, which
// would break the error-free transformations below.

namespace ketmo {
namespace {

constexpr double kEpsilon = 0x1p-53;           // half an ulp of 1: the relative rounding error
constexpr double kSplitter = 0x1p27 + 1;       // splits a double into two halves of 26 bits
constexpr double kOrient2dBound = (3 + 16 * kEpsilon) * kEpsilon;
constexpr double kOrient3dBound = (7 + 56 * kEpsilon) * kEpsilon;

// a + b = sum + error exactly.
inline void TwoSum(double a, double b, double& sum, double& error) {
  sum = a + b;
  const double bVirtual = sum - a;
  const double aVirtual = sum - bVirtual;
  error = (a - aVirtual) + (b - bVirtual);
}

// The same when |a| >= |b| (or a is zero).
inline void FastTwoSum(double a, double b, double& sum, double& error) {
  sum = a + b;
  error = b - (sum - a);
}

// a = high + low, each with at most 26 significant bits.
inline void Split(double a, double& high, double& low) {
  const double c = kSplitter * a;
  high = c - (c - a);
  low = a - high;
}

// a * b = product + error exactly (Dekker).
inline void TwoProduct(double a, double b, double& product, double& error) {
  product = a * b;
  double aHigh, aLow, bHigh, bLow;
  Split(a, aHigh, aLow);
  Split(b, bHigh, bLow);
  const double error1 = product - aHigh * bHigh;
  const double error2 = error1 - aLow * bHigh;
  const double error3 = error2 - aHigh * bLow;
  error = aLow * bLow - error3;
}

// h = e + f; h has room for m + n components. Returns h's length. The
// components of both are merged by magnitude and accumulated, each rounding
// error kept as a component of the result.
int ExpansionSum(const double* e, int m, const double* f, int n, double* h) {
  int i = 0, j = 0, length = 0;
  auto next = [&] { return (j >= n || (i < m && std::fabs(e[i]) < std::fabs(f[j]))) ? e[i++] : f[j++]; };
  double q = next();
  while (i < m || j < n) {
    double sum, error;
    TwoSum(q, next(), sum, error);
    if (error != 0) h[length++] = error;
    q = sum;
  }
  if (q != 0 || length == 0) h[length++] = q;
  return length;
}

// h = e * b; h has room for 2m components. Returns h's length.
int ScaleExpansion(const double* e, int m, double b, double* h) {
  int length = 0;
  double q, error;
  TwoProduct(e[0], b, q, error);
  if (error != 0) h[length++] = error;
  for (int i = 1; i < m; ++i) {
    double product, productError, sum;
    TwoProduct(e[i], b, product, productError);
    TwoSum(q, productError, sum, error);
    if (error != 0) h[length++] = error;
    FastTwoSum(product, sum, q, error);
    if (error != 0) h[length++] = error;
  }
  if (q != 0 || length == 0) h[length++] = q;
  return length;
}

// p.x * q.y - q.x * p.y exactly: at most 4 components.
int Minor(const double* p, const double* q, double* h) {
  double plus[2], minus[2];
  TwoProduct(p[0], q[1], plus[1], plus[0]);
  TwoProduct(-q[0], p[1], minus[1], minus[0]);
  return ExpansionSum(plus, 2, minus, 2, h);
}

// Twice the signed area of p q r exactly, from the coordinates themselves (the
// differences of coordinates are not exact): at most 12 components.
int Area(const double* p, const double* q, const double* r, double* h) {
  double pq[4], qr[4], rp[4], pqr[8];
  const int pqLength = Minor(p, q, pq), qrLength = Minor(q, r, qr), rpLength = Minor(r, p, rp);
  const int pqrLength = ExpansionSum(pq, pqLength, qr, qrLength, pqr);
  return ExpansionSum(pqr, pqrLength, rp, rpLength, h);
}

// The expansion's value with its exact sign.
double SignedEstimate(const double* e, int length) {
  double sum = 0;
  for (int i = 0; i < length; ++i) sum += e[i];
  const double top = e[length - 1];
  return (sum > 0) == (top > 0) && (sum < 0) == (top < 0) ? sum : top;
}

double Orient2dExact(const double* a, const double* b, const double* c) {
  double h[12];
  return SignedEstimate(h, Area(a, b, c, h));
}

// The 4 x 4 determinant of a, b, c, d with a column of ones, expanded along z:
// az T(bcd) - bz T(acd) + cz T(abd) - dz T(abc), T the exact areas in x, y.
double Orient3dExact(const double* a, const double* b, const double* c, const double* d) {
  double area[12], scaledA[24], scaledB[24], scaledC[24], scaledD[24], ab[48], cd[48], all[96];
  int length = Area(b, c, d, area);
  const int aLength = ScaleExpansion(area, length, a[2], scaledA);
  length = Area(a, c, d, area);
  const int bLength = ScaleExpansion(area, length, -b[2], scaledB);
  length = Area(a, b, d, area);
  const int cLength = ScaleExpansion(area, length, c[2], scaledC);
  length = Area(a, b, c, area);
  const int dLength = ScaleExpansion(area, length, -d[2], scaledD);
  const int abLength = ExpansionSum(scaledA, aLength, scaledB, bLength, ab);
  const int cdLength = ExpansionSum(scaledC, cLength, scaledD, dLength, cd);
  return SignedEstimate(all, ExpansionSum(ab, abLength, cd, cdLength, all));
}

}  // namespace

double Orient2d(const double a[2], const double b[2], const double c[2]) {
  const double left = (a[0] - c[0]) * (b[1] - c[1]);
  const double right = (a[1] - c[1]) * (b[0] - c[0]);
  const double det = left - right;
  // When the two products differ in sign (or one is zero) their difference
  // is computed with a relative error below epsilon: its sign is right.
  double sum;
  if (left > 0) {
    if (right <= 0) return det;
    sum = left + right;
  } else if (left < 0) {
    if (right >= 0) return det;
    sum = -left - right;
  } else {
    return det;
  }
  const double bound = kOrient2dBound * sum;
  if (det >= bound || -det >= bound) return det;
  return Orient2dExact(a, b, c);
}

double Orient3d(const double a[3], const double b[3], const double c[3], const double d[3]) {
  const double adx = a[0] - d[0], ady = a[1] - d[1], adz = a[2] - d[2];
  const double bdx = b[0] - d[0], bdy = b[1] - d[1], bdz = b[2] - d[2];
  const double cdx = c[0] - d[0], cdy = c[1] - d[1], cdz = c[2] - d[2];
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double det = adz * (bdxcdy - cdxbdy) + bdz * (cdxady - adxcdy) + cdz * (adxbdy - bdxady);
  const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * std::fabs(adz) +
                           (std::fabs(cdxady) + std::fabs(adxcdy)) * std::fabs(bdz) +
                           (std::fabs(adxbdy) + std::fabs(bdxady)) * std::fabs(cdz);
  // Every term is a product with an exactly zero factor: the points lie in one
  // plane (common in flat parts of a mesh, and cheap to settle here).
  if (permanent == 0) return 0;
  const double bound = kOrient3dBound * permanent;
  if (det > bound || -det > bound) return det;
  return Orient3dExact(a, b, c, d);
}

}  // namespace ketmo
