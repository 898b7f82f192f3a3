#include "mesh/chord_split_patch.h"

#include <algorithm>
#include <cmath>

#include "mesh/ear_clipped_patch.h"
#include "mesh/point_tree.h"
#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

// A chord is a neck when it is at most this part of the rim between its
// corners, the shorter way round. No chord of a convex or round rim is.
constexpr double kNeck = 0.5;
// Chords kept for each corner (its nearest necks), and the corners looked at
// for them: enough to reach across a hole a few dozen rim edges wide.
constexpr size_t kChordsPerCorner = 6;
constexpr size_t kCornersLookedAt = 512;
// The least angle (radians) between a chord and the rim at its corners.
constexpr double kLeastAngle = 0.05;
constexpr double kTwoPi = 6.283185307179586;

double Distance(const Vector3& a, const Vector3& b) { return Length(Minus(a, b)); }

// The angle from `from` to `to` going clockwise seen along `normal`, in [0, 2 pi).
double ClockwiseAngle(const Vector3& normal, const Vector3& from, const Vector3& to) {
  const double angle = std::atan2(-Dot(normal, Cross(from, to)), Dot(from, to));
  return angle < 0 ? angle + kTwoPi : angle;
}

class ChordSplitter {
 public:
  ChordSplitter(const HoleRim& rim, size_t pieceCorners, size_t minimumWeightCorners,
                std::vector<PatchTriangle>& triangles)
      : m_rim(rim),
        m_pieceCorners(std::max<size_t>(pieceCorners, 3)),
        m_minimumWeightCorners(std::max(minimumWeightCorners, m_pieceCorners)),
        m_triangles(triangles) {
    const size_t n = rim.points.size();
    // A corner's surface normal: between those of the rim elements on either side of it.
    for (size_t i = 0; i < n; ++i) {
      m_cornerNormals.push_back(Unit(Plus(rim.rimNormals[(i + n - 1) % n], rim.rimNormals[i])));
    }
    m_place.assign(n, 0);
    m_inPiece.assign(n, 0);
  }

  void Run() {
    FindChords();
    std::vector<std::vector<int32_t>> pieces(1);
    for (int32_t i = 0; i < int32_t(m_rim.points.size()); ++i) pieces[0].push_back(i);
    while (!pieces.empty()) {
      std::vector<int32_t> piece = std::move(pieces.back());
      pieces.pop_back();
      std::vector<int32_t> first, second;
      if (piece.size() > m_pieceCorners && Split(piece, first, second)) {
        pieces.push_back(std::move(first));
        pieces.push_back(std::move(second));
      } else {
        Fill(piece);
      }
    }
  }

 private:
  const Vector3& Point(int32_t corner) const { return m_rim.points[size_t(corner)]; }

  // Whether the chord from `corner` to `to` leaves into the hole where the
  // rim comes from `previous` and goes on to `next` (hole on the right, seen
  // along the surface's normal), and not steeply out of the surface.
  bool Enters(int32_t corner, int32_t previous, int32_t next, int32_t to) const {
    const Vector3& normal = m_cornerNormals[size_t(corner)];
    if (Length(normal) == 0) return false;
    auto flat = [&](int32_t other) {
      const Vector3 d = Minus(Point(other), Point(corner));
      return Minus(d, Scaled(normal, Dot(d, normal)));
    };
    const Vector3 out = flat(next), back = flat(previous), chord = flat(to);
    const Vector3 d = Minus(Point(to), Point(corner));
    if (!(2 * Dot(chord, chord) >= Dot(d, d)) || Length(out) == 0 || Length(back) == 0) return false;
    const double angle = ClockwiseAngle(normal, out, chord);
    return angle > kLeastAngle && angle < ClockwiseAngle(normal, out, back) - kLeastAngle;
  }

  // Each corner's nearest necks on the whole rim, that enter the hole at both ends.
  void FindChords() {
    const int32_t n = int32_t(m_rim.points.size());
    std::vector<double> along(size_t(n) + 1, 0);
    for (int32_t i = 0; i < n; ++i) along[size_t(i) + 1] = along[size_t(i)] + Distance(Point(i), Point((i + 1) % n));
    const double around = along[size_t(n)];
    const PointTree tree(m_rim.points);
    m_chords.assign(size_t(n) * kChordsPerCorner, -1);
    std::vector<int32_t> found;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t previous = (i + n - 1) % n, next = (i + 1) % n;
      auto neck = [&](int32_t j) {
        if (j == i || j == previous || j == next) return false;
        const double apart = Distance(Point(i), Point(j));
        const double path = std::fabs(along[size_t(j)] - along[size_t(i)]);
        if (!(apart > 0) || apart > kNeck * std::min(path, around - path)) return false;
        return Enters(i, previous, next, j) && Enters(j, (j + n - 1) % n, (j + 1) % n, i) &&
               !(m_rim.joined && m_rim.joined(i, j));
      };
      tree.Nearest(Point(i), kChordsPerCorner, kCornersLookedAt, neck, found);
      std::copy(found.begin(), found.end(), m_chords.begin() + std::ptrdiff_t(size_t(i) * kChordsPerCorner));
    }
  }

  // Cuts the piece (corners in rim order) along its narrowest neck into two
  // pieces that share the chord; false when it has none.
  bool Split(const std::vector<int32_t>& piece, std::vector<int32_t>& first, std::vector<int32_t>& second) {
    const size_t m = piece.size();
    ++m_pieceStamp;
    std::vector<double> along(m + 1, 0);
    for (size_t k = 0; k < m; ++k) {
      m_inPiece[size_t(piece[k])] = m_pieceStamp;
      m_place[size_t(piece[k])] = int32_t(k);
      along[k + 1] = along[k] + Distance(Point(piece[k]), Point(piece[(k + 1) % m]));
    }
    auto enters = [&](size_t k, int32_t to) {
      return Enters(piece[k], piece[(k + m - 1) % m], piece[(k + 1) % m], to);
    };
    double bestScore = kNeck;
    size_t from = 0, to = 0;
    for (size_t k = 0; k < m; ++k) {
      const int32_t i = piece[k];
      for (size_t c = 0; c < kChordsPerCorner; ++c) {
        const int32_t j = m_chords[size_t(i) * kChordsPerCorner + c];
        if (j < 0 || m_inPiece[size_t(j)] != m_pieceStamp) continue;
        const size_t l = size_t(m_place[size_t(j)]);
        const size_t gap = (l + m - k) % m;
        if (gap < 2 || gap > m - 2) continue;
        const double path = std::fabs(along[l] - along[k]);
        const double score = Distance(Point(i), Point(j)) / std::min(path, along[m] - path);
        if (score < bestScore && enters(k, j) && enters(l, i)) bestScore = score, from = k, to = l;
      }
    }
    if (bestScore >= kNeck) return false;
    first.clear();
    second.clear();
    for (size_t k = from;; k = (k + 1) % m) {
      first.push_back(piece[k]);
      if (k == to) break;
    }
    for (size_t k = to;; k = (k + 1) % m) {
      second.push_back(piece[k]);
      if (k == from) break;
    }
    return true;
  }

  // Triangulates one piece; its sides along chords face as the surface at their corners.
  void Fill(const std::vector<int32_t>& piece) {
    const size_t m = piece.size(), n = m_rim.points.size();
    HoleRim part;
    for (size_t k = 0; k < m; ++k) {
      const int32_t a = piece[k], b = piece[(k + 1) % m];
      part.points.push_back(Point(a));
      part.rimNormals.push_back(size_t(b) == (size_t(a) + 1) % n ? m_rim.rimNormals[size_t(a)]
                                                                  : Unit(Plus(m_cornerNormals[size_t(a)],
                                                                              m_cornerNormals[size_t(b)])));
    }
    if (m_rim.joined) {
      part.joined = [&](int32_t i, int32_t k) { return m_rim.joined(piece[size_t(i)], piece[size_t(k)]); };
    }
    if (m_rim.flat) {
      part.flat = [&](int32_t i, int32_t j, int32_t k) {
        return m_rim.flat(piece[size_t(i)], piece[size_t(j)], piece[size_t(k)]);
      };
    }
    m_patch.clear();
    if (m <= m_minimumWeightCorners) {
      m_patcher.Patch(part, m_patch);
    } else {
      EarClippedPatch(part, m_patch);
    }
    for (const PatchTriangle& t : m_patch) {
      m_triangles.push_back({piece[size_t(t.a)], piece[size_t(t.b)], piece[size_t(t.c)]});
    }
  }

  const HoleRim& m_rim;
  const size_t m_pieceCorners, m_minimumWeightCorners;
  std::vector<PatchTriangle>& m_triangles;
  std::vector<Vector3> m_cornerNormals;
  std::vector<int32_t> m_chords;  // kChordsPerCorner per corner, -1 where there are fewer
  // Where each corner stands in the piece being split, valid where m_inPiece is its stamp.
  std::vector<int32_t> m_place;
  std::vector<uint32_t> m_inPiece;
  uint32_t m_pieceStamp = 0;
  MinimumWeightPatcher m_patcher;
  std::vector<PatchTriangle> m_patch;
};

}  // namespace

void ChordSplitPatch(const HoleRim& rim, size_t pieceCorners, size_t minimumWeightCorners,
                     std::vector<PatchTriangle>& triangles) {
  if (rim.points.size() < 3) return;
  ChordSplitter(rim, pieceCorners, minimumWeightCorners, triangles).Run();
}

}  // namespace ketmo
