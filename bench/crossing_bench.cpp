// The mesh check on meshes made to be hard for it, beside a tidy mesh of as
// many elements: the processor time of the check without the search for
// crossing elements (what the window runs at once), of the search alone (what
// runs beside the window) and of both (what --check runs), each with its
// ratio to the tidy mesh's. Every mesh holds its elements as STL does, three
// nodes of their own per facet. The number of elements is the first argument
// (100000 when none is given).
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mesh/crossing_elements.h"
#include "mesh/mesh_check.h"
#include "platform/allocator_tuning.h"
#include "torus_mesh.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Triangle {
  MeshNode corner[3];
};

// The triangles as STL stores them: three nodes of their own each.
void SoupOf(const std::vector<Triangle>& triangles, MeshModel& model) {
  const int32_t count = int32_t(triangles.size());
  AllocateMesh(model, 3 * count, count);
  for (int32_t t = 0; t < count; ++t) {
    for (int32_t k = 0; k < 3; ++k) model.nodes[3 * t + k] = triangles[size_t(t)].corner[k];
    model.elements[t] = {{3 * t, 3 * t + 1, 3 * t + 2, 0}, 3};
  }
  model.nodeCount = 3 * count;
  model.elementCount = count;
}

MeshNode OnCircle(double angle, double radius = 1, double z = 0) {
  return {radius * std::cos(angle), radius * std::sin(angle), z};
}

// A torus of `count` facets, in the order it was made.
std::vector<Triangle> Tidy(int32_t count) {
  MeshModel torus;
  MakeTorus(torus, count);
  std::vector<Triangle> triangles;
  for (int32_t e = 0; e < torus.elementCount; ++e) {
    const int32_t* c = torus.elements[e].indices;
    triangles.push_back({{torus.nodes[c[0]], torus.nodes[c[1]], torus.nodes[c[2]]}});
  }
  FreeMesh(torus);
  return triangles;
}

// A reader's fan of a long concave face: every triangle joins one node to
// two successive corners of a loop that winds round it many times, so that
// most triangles overlap most others.
std::vector<Triangle> OverlappingFan(int32_t count) {
  std::vector<Triangle> triangles;
  for (int32_t t = 0; t < count; ++t) triangles.push_back({{{0, 0, 0}, OnCircle(2.4 * t), OnCircle(2.4 * (t + 1))}});
  return triangles;
}

// The cap of a cylinder of `count` segments: long thin slivers round one
// node that only touch.
std::vector<Triangle> SliverFan(int32_t count) {
  std::vector<Triangle> triangles;
  for (int32_t t = 0; t < count; ++t) {
    triangles.push_back({{{0, 0, 0}, OnCircle(2 * kPi * t / count), OnCircle(2 * kPi * (t + 1) / count)}});
  }
  return triangles;
}

// Pages round one spine: every triangle on one side, none crossing.
std::vector<Triangle> Book(int32_t count) {
  std::vector<Triangle> triangles;
  for (int32_t t = 0; t < count; ++t) {
    const MeshNode page = OnCircle(2 * kPi * t / count);
    triangles.push_back({{{0, 0, 0}, {0, 0, 1}, {page.x, page.y, 0.5}}});
  }
  return triangles;
}

// The same triangle `count` times.
std::vector<Triangle> Identical(int32_t count) {
  return std::vector<Triangle>(size_t(count), Triangle{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}});
}

// Triangles in one plane turned about one point, none sharing a corner:
// every two overlap.
std::vector<Triangle> OnePlane(int32_t count) {
  std::vector<Triangle> triangles;
  for (int32_t t = 0; t < count; ++t) {
    const double turn = 2 * kPi * t / count;
    triangles.push_back({{OnCircle(turn), OnCircle(turn + 2.5), OnCircle(turn + 4.0)}});
  }
  return triangles;
}

// One huge flat triangle and small standing ones on a grid through it.
std::vector<Triangle> HugeThroughSmall(int32_t count) {
  std::vector<Triangle> triangles{{{{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}}}};
  const int32_t side = int32_t(std::ceil(std::sqrt(double(count))));
  for (int32_t t = 1; t < count; ++t) {
    const double x = double(t % side) / side, y = double(t / side) / side, size = 0.4 / side;
    triangles.push_back({{{x, y, -size}, {x + size, y, size}, {x, y + size, size}}});
  }
  return triangles;
}

// Triangles between the twelve corners of an icosahedron, chosen at random:
// every node at one of twelve places, thousands of elements on every edge,
// copies of each, and many that cross.
std::vector<Triangle> TwelvePlaces(int32_t count) {
  const double g = (1 + std::sqrt(5.0)) / 2;
  const MeshNode places[12] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                               {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  std::mt19937 random(35);
  std::vector<Triangle> triangles;
  while (int32_t(triangles.size()) < count) {
    const size_t a = random() % 12, b = random() % 12, c = random() % 12;
    if (a != b && b != c && c != a) triangles.push_back({{places[a], places[b], places[c]}});
  }
  return triangles;
}

double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

double ProcessorTime(const std::function<void()>& work) {
  const double start = ProcessorSeconds();
  work();
  return ProcessorSeconds() - start;
}

struct Figures {
  double edges = 0, crossing = 0, whole = 0;  // processor seconds
  MeshCheckResult result;
};

// The median of `runs` of each.
Figures Measure(const MeshModel& model, int runs) {
  std::vector<double> edges, crossing, whole;
  Figures figures;
  MeshCheckOptions withoutCrossing;
  withoutCrossing.crossingElements = false;
  for (int run = 0; run < runs; ++run) {
    MeshCheckResult result;
    edges.push_back(ProcessorTime([&] { CheckMesh(model, result, withoutCrossing); }));
    CrossingResult found;
    crossing.push_back(ProcessorTime([&] { FindCrossingElements(model, found); }));
    whole.push_back(ProcessorTime([&] { CheckMesh(model, figures.result); }));
  }
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  figures.edges = median(edges);
  figures.crossing = median(crossing);
  figures.whole = median(whole);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  ketmo::StartWithAllocatorSettings(argv);
  const int32_t count = argc > 1 ? int32_t(std::clamp(std::atol(argv[1]), 100L, 20000000L)) : 100000;
  const struct {
    const char* name;
    std::vector<Triangle> (*make)(int32_t);
  } meshes[] = {
      {"tidy torus", Tidy},
      {"overlapping fan round one node", OverlappingFan},
      {"sliver fan round one node", SliverFan},
      {"pages round one side", Book},
      {"one triangle repeated", Identical},
      {"overlapping in one plane", OnePlane},
      {"huge triangle through small ones", HugeThroughSmall},
      {"corners at twelve places", TwelvePlaces},
  };
  std::printf("\n## Mesh check on hard meshes (%d elements, processor seconds, ratio to the tidy mesh)\n\n", count);
  std::printf("| mesh | check without crossing elements | search for crossing elements | whole check | "
              "crossing elements found |\n|---|---|---|---|---|\n");
  Figures tidy;
  for (const auto& mesh : meshes) {
    MeshModel model;
    SoupOf(mesh.make(count), model);
    // The tidy mesh takes little time: its median of five steadies the ratios.
    const bool isTidy = &mesh == &meshes[0];
    const Figures f = Measure(model, isTidy ? 5 : 1);
    if (isTidy) tidy = f;
    std::printf("| %s | %.3f s (%.1fx) | %.3f s (%.1fx) | %.3f s (%.1fx) | %s%lld |\n", mesh.name, f.edges,
                f.edges / tidy.edges, f.crossing, f.crossing / tidy.crossing, f.whole, f.whole / tidy.whole,
                f.result.crossingComplete ? "" : "at least ", (long long)f.result.crossingElements);
    std::fflush(stdout);
    FreeMesh(model);
  }
  return 0;
}
