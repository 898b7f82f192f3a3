#include "mesh/corner_fans.h"

#include <cmath>
#include <limits>

#include "mesh/vector3_math.h"

namespace ketmo {

namespace {

constexpr size_t kMostFans = 4;
constexpr double kPlain = 0.5;  // radians, about 30 degrees

double Angle(const Vector3& a, const Vector3& b) { return std::atan2(Length(Cross(a, b)), Dot(a, b)); }

// The fans' sides as ends: end 2f arrives at the corner, end 2f + 1 leaves it.
class Pairings {
 public:
  explicit Pairings(const std::vector<CornerFan>& fans) : m_fans(fans.size()), m_partner(2 * fans.size(), -1) {
    for (const CornerFan& fan : fans) {
      m_directions.push_back(fan.into);
      m_directions.push_back(fan.from);
    }
    m_least.assign(m_fans * m_fans * 2, std::numeric_limits<double>::infinity());
  }

  // Tries every pairing of ends across gaps, keeping per two fans the least
  // sum of angles for each facing.
  void Pair(double sum) {
    size_t end = 0;
    while (end < m_partner.size() && m_partner[end] >= 0) ++end;
    if (end == m_partner.size()) {
      Keep(sum);
      return;
    }
    for (size_t other = end + 1; other < m_partner.size(); ++other) {
      if (m_partner[other] >= 0 || other / 2 == end / 2) continue;
      m_partner[end] = int(other), m_partner[other] = int(end);
      Pair(sum + Angle(m_directions[end], m_directions[other]));
      m_partner[end] = m_partner[other] = -1;
    }
  }

  std::vector<int> Facings() const {
    std::vector<int> facings(m_fans * m_fans, 0);
    for (size_t a = 0; a < m_fans; ++a) {
      for (size_t b = 0; b < m_fans; ++b) {
        if (a == b) continue;
        const double alike = m_least[(a * m_fans + b) * 2], turned = m_least[(a * m_fans + b) * 2 + 1];
        facings[a * m_fans + b] = turned - alike > kPlain ? 1 : alike - turned > kPlain ? -1 : 0;
      }
    }
    return facings;
  }

 private:
  // A pairing is a way round the corner only when fans and gaps make one
  // ring; then each fan's facing follows from the first's along it.
  void Keep(double sum) {
    std::vector<int> turned(m_fans, -1);
    size_t end = 0, seen = 0;
    int parity = 0;
    do {
      turned[end / 2] = parity;
      const size_t across = size_t(m_partner[end ^ 1]);  // the fan's other side, then over its gap
      // Two arriving sides or two leaving ones across a gap: the next fan faces the other way.
      if ((across & 1) == ((end ^ 1) & 1)) parity ^= 1;
      end = across;
      ++seen;
    } while (end != 0 && seen <= m_fans);
    if (end != 0 || seen != m_fans) return;
    for (size_t a = 0; a < m_fans; ++a) {
      for (size_t b = 0; b < m_fans; ++b) {
        double& least = m_least[(a * m_fans + b) * 2 + size_t(turned[a] != turned[b])];
        if (sum < least) least = sum;
      }
    }
  }

  const size_t m_fans;
  std::vector<Vector3> m_directions;
  std::vector<int> m_partner;
  std::vector<double> m_least;  // per two fans, alike and turned
};

}  // namespace

std::vector<int> FanFacings(const std::vector<CornerFan>& fans) {
  if (fans.size() < 2 || fans.size() > kMostFans) return std::vector<int>(fans.size() * fans.size(), 0);
  Pairings pairings(fans);
  pairings.Pair(0);
  return pairings.Facings();
}

}  // namespace ketmo
