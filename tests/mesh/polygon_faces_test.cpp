/*
 * Checks that faces of more than four corners are split into triangles that fill their outline
 * exactly, and that smaller faces are kept whole. Each outline is lifted into the plane z = x,
 * split, and measured twice: from its own corners and as the sum of its triangles. ElementsOfFace
 * has to be asked first, since its answer sizes the array that WriteFaceElements fills.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/polygon_faces.h"

namespace {

// The cross product of ab and ac. Its z is twice the signed area seen along z, positive when a, b,
// c turn counterclockwise, so it can be summed and compared with OutlineArea.
Vector3 Cross(const MeshNode& a, const MeshNode& b, const MeshNode& c) {
  const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// A face in the plane z = x (tilted), given by its outline in (x, y).
std::vector<MeshNode> Tilted(const std::vector<std::pair<double, double>>& outline) {
  std::vector<MeshNode> nodes;
  for (const auto& [x, y] : outline) nodes.push_back({x, y, x});
  return nodes;
}

// Twice the signed area of the outline in (x, y).
double OutlineArea(const std::vector<MeshNode>& nodes) {
  // The shoelace sum, closed by the modulo. It is negative for a clockwise outline: the L gives -3
  // - 2 - 2 - 3 = -10 for its area of 5.
  double area = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const MeshNode& a = nodes[i];
    const MeshNode& b = nodes[(i + 1) % nodes.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area;
}

TEST(PolygonFaces, LargeFacesBecomeTrianglesThatCoverTheirOutlineAndFaceTheirWay) {
  const struct {
    const char* name;
    std::vector<std::pair<double, double>> outline;
  } faces[] = {
      {"convex pentagon", {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}}},
      {"concave arrow", {{0, 0}, {4, 2}, {0, 4}, {1, 2}, {0.5, 1}}},
      {"an L turning the other way", {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {3, 1}, {3, 0}}},
      {"comb", {{0, 0}, {7, 0}, {7, 3}, {6, 3}, {6, 1}, {5, 1}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3},
                {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"a corner on the line of its neighbours", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}},
  };
  for (const auto& face : faces) {
    const std::vector<MeshNode> nodes = Tilted(face.outline);
    std::vector<int32_t> corners(nodes.size());
    for (size_t i = 0; i < corners.size(); ++i) corners[i] = int32_t(i);
    const int64_t count = ketmo::ElementsOfFace(int64_t(corners.size()));
    // A polygon of n corners splits into n - 2 triangles, so the comb's 16 corners give 14.
    ASSERT_EQ(count, int64_t(corners.size()) - 2) << face.name;
    std::vector<MeshElement> elements(static_cast<size_t>(count));
    ketmo::WriteFaceElements(nodes.data(), corners.data(), int32_t(corners.size()), elements.data());
    // The triangles' areas add up to the outline's, each turning as the
    // outline does: they cover it exactly, without overlap or spill.
    const double outline = OutlineArea(nodes);
    double covered = 0;
    for (const MeshElement& e : elements) {
      ASSERT_EQ(e.cornerCount, 3) << face.name;
      const Vector3 n = Cross(nodes[size_t(e.indices[0])], nodes[size_t(e.indices[1])], nodes[size_t(e.indices[2])]);
      // The product lets outlines of either turn pass the same check. Zero is allowed, because
      // corners in a line, such as (0, 0), (1, 0), (2, 0), may form a triangle without area.
      EXPECT_GE(n.z * outline, 0) << face.name << ": a triangle faces the other way";
      covered += n.z;
    }
    EXPECT_NEAR(covered, outline, 1e-9) << face.name;
  }
}

TEST(PolygonFaces, SmallFacesStayAsTheyAreAndShapelessOnesStillGiveEveryTriangle) {
  EXPECT_EQ(ketmo::ElementsOfFace(2), 0);
  EXPECT_EQ(ketmo::ElementsOfFace(3), 1);
  EXPECT_EQ(ketmo::ElementsOfFace(4), 1);
  EXPECT_EQ(ketmo::ElementsOfFace(7), 5);
  const std::vector<MeshNode> nodes = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
  const int32_t quad[] = {0, 1, 2, 3};
  MeshElement one;
  ketmo::WriteFaceElements(nodes.data(), quad, 4, &one);
  EXPECT_EQ(one.cornerCount, 4);
  EXPECT_EQ(one.indices[3], 3);
  // All in a line, and a face that passes one corner twice: n - 2 triangles of valid corners.
  for (const std::vector<int32_t>& corners : {std::vector<int32_t>{0, 1, 2, 3, 4, 5}, std::vector<int32_t>{0, 1, 2, 0, 3, 4}}) {
    std::vector<MeshElement> elements(corners.size() - 2);
    ketmo::WriteFaceElements(nodes.data(), corners.data(), int32_t(corners.size()), elements.data());
    for (const MeshElement& e : elements) {
      // Only corner count and index range are checked, as nodes in one line leave no area to
      // compare.
      EXPECT_EQ(e.cornerCount, 3);
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(e.indices[c] >= 0 && e.indices[c] <= 5);
    }
  }
}

}  // namespace
