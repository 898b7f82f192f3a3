#include "mesh/polygon_faces.h"

#include <cmath>
#include <vector>

#include "mesh/plane_point.h"

namespace ketmo {

namespace {

using Point2 = PlanePoint;

// The face's corners in its own plane: dropped along the largest component of
// its Newell normal and mirrored where needed, so that the face turns left
// (counter-clockwise) when its outline is simple. False when the face has no
// plane (its corners in a line, or not numbers).
bool ProjectIntoItsPlane(const MeshNode* nodes, const int32_t* corners, int32_t count, std::vector<Point2>& points) {
  double nx = 0, ny = 0, nz = 0;
  for (int32_t i = 0; i < count; ++i) {
    const MeshNode& a = nodes[corners[i]];
    const MeshNode& b = nodes[corners[(i + 1) % count]];
    nx += (a.y - b.y) * (a.z + b.z);
    ny += (a.z - b.z) * (a.x + b.x);
    nz += (a.x - b.x) * (a.y + b.y);
  }
  const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  if (!(ax > 0 || ay > 0 || az > 0)) return false;  // also false for NaN
  points.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const MeshNode& n = nodes[corners[i]];
    if (az >= ax && az >= ay) {
      points[size_t(i)] = {n.x, nz > 0 ? n.y : -n.y};
    } else if (ax >= ay) {
      points[size_t(i)] = {n.y, nx > 0 ? n.z : -n.z};
    } else {
      points[size_t(i)] = {n.z, ny > 0 ? n.x : -n.x};
    }
  }
  return true;
}

void WriteTriangle(MeshElement& out, int32_t a, int32_t b, int32_t c) { out = {{a, b, c, 0}, 3}; }

void WriteFan(const int32_t* corners, int32_t count, MeshElement* out) {
  for (int32_t i = 1; i + 1 < count; ++i) WriteTriangle(out[i - 1], corners[0], corners[i], corners[i + 1]);
}

// Cuts ears off the outline, one corner at a time: a corner is an ear when it
// turns left and no other remaining corner lies in the triangle it makes with
// its two neighbours. When no ear is left (an outline that crosses itself),
// the next corner is cut all the same, so that every triangle is written.
void CutEars(const std::vector<Point2>& points, const int32_t* corners, int32_t count, MeshElement* out) {
  std::vector<int32_t> next(static_cast<size_t>(count)), previous(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    next[size_t(i)] = (i + 1) % count;
    previous[size_t(i)] = (i + count - 1) % count;
  }
  auto isEar = [&](int32_t i) {
    const int32_t p = previous[size_t(i)], n = next[size_t(i)];
    const Point2 &a = points[size_t(p)], &b = points[size_t(i)], &c = points[size_t(n)];
    if (Turn(a, b, c) <= 0) return false;
    for (int32_t j = next[size_t(n)]; j != p; j = next[size_t(j)]) {
      if (InsideOrOn(points[size_t(j)], a, b, c)) return false;
    }
    return true;
  };
  // Looking for ears is bounded: an outline where they are rare would take
  // time that grows with the cube of its corners. Past the budget the
  // remaining corners are cut as they come.
  int64_t budget = 8 * int64_t(count);
  int32_t remaining = count, at = 0, written = 0, triedSinceCut = 0;
  while (remaining > 3) {
    if (budget <= 0 || triedSinceCut >= remaining || (--budget, isEar(at))) {
      const int32_t p = previous[size_t(at)], n = next[size_t(at)];
      WriteTriangle(out[written++], corners[p], corners[at], corners[n]);
      next[size_t(p)] = n;
      previous[size_t(n)] = p;
      --remaining;
      triedSinceCut = 0;
      at = p;  // the neighbours may have become ears
      continue;
    }
    at = next[size_t(at)];
    ++triedSinceCut;
  }
  WriteTriangle(out[written], corners[previous[size_t(at)]], corners[at], corners[next[size_t(at)]]);
}

}  // namespace

void WriteFaceElements(const MeshNode* nodes, const int32_t* corners, int32_t count, MeshElement* out) {
  if (count < 3) return;
  if (count <= 4) {
    out[0] = {{corners[0], corners[1], corners[2], count == 4 ? corners[3] : 0}, count};
    return;
  }
  std::vector<Point2> points;
  if (count > kLargestEarCutFace || !ProjectIntoItsPlane(nodes, corners, count, points)) {
    WriteFan(corners, count, out);
    return;
  }
  CutEars(points, corners, count, out);
}

}  // namespace ketmo
