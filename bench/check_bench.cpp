// The mesh check on a 1M-facet torus: its time without and with the search
// for crossing elements, the memory the whole check takes beyond the model
// (bytes per element), and the orientation of the same mesh with a part of it
// flipped. The torus comes four ways: read from binary STL (three
// nodes of its own per facet) and with shared nodes, each with its facets in
// the tidy order they were made in and shuffled (as exports and scans often
// store them). The folder for the generated files is the first argument.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mesh/crossing_elements.h"
#include "mesh/mesh_check.h"
#include "mesh/stl_reader.h"
#include "platform/allocator_tuning.h"
#include "torus_mesh.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// Sets the peak resident memory back to the present one.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return bool(clear.flush());
}

// The elements in a random order, the same on every run.
void ShuffleElements(MeshModel& model) {
  std::mt19937_64 random(20240611);
  std::shuffle(model.elements, model.elements + model.elementCount, random);
}

// The torus, shuffled or not, with shared nodes or read back from binary STL.
bool MakeBenchMesh(const std::string& folder, bool stl, bool shuffled, MeshModel& model) {
  MakeTorus(model, 1000000);
  if (shuffled) ShuffleElements(model);
  if (!stl) return true;
  const std::string path = folder + (shuffled ? "/check-1m-shuffled.stl" : "/check-1m-binary.stl");
  const bool written = WriteBinaryStl(path, model);
  FreeMesh(model);
  if (!written) {
    std::fprintf(stderr, "check bench: cannot write %s\n", path.c_str());
    return false;
  }
  if (ReadStl(path.c_str(), model) != 0) {
    std::fprintf(stderr, "check bench: cannot read %s\n", path.c_str());
    return false;
  }
  return true;
}

struct Figures {
  double check = 0;     // without the search for crossing elements
  double crossing = 0;  // the search alone
  int64_t crossingFound = 0;
  double bytesPerElement = -1;
  double orient = 0;
  MeshCheckResult result, damaged;
  size_t flips = 0;
};

Figures Measure(MeshModel& model) {
  Figures figures;
  // Memory first, its peak measured from the model's, with what earlier
  // meshes freed given back so that the check cannot reuse it unseen.
  ketmo::GiveFreedMemoryBack();
  const long before = StatusKiB("VmRSS:");
  const bool reset = ResetPeak();
  CheckMesh(model, figures.result);
  const long peak = StatusKiB("VmHWM:");
  if (reset) figures.bytesPerElement = double(peak - before) * 1024.0 / model.elementCount;

  MeshCheckOptions withoutCrossing;
  withoutCrossing.crossingElements = false;
  std::vector<double> checks, crossings;
  for (int run = 0; run < 5; ++run) {
    checks.push_back(Seconds([&] { CheckMesh(model, figures.result, withoutCrossing); }));
    CrossingResult crossing;
    crossings.push_back(Seconds([&] { FindCrossingElements(model, crossing); }));
    figures.crossingFound = crossing.count;
  }
  figures.check = Median(checks);
  figures.crossing = Median(crossings);

  // Every 7th element flipped: the orientation turns them back.
  for (int32_t e = 0; e < model.elementCount; e += 7) FlipCorners(model.elements[e]);
  std::vector<int32_t> flips;
  std::vector<double> orients;
  for (int run = 0; run < 3; ++run) {
    orients.push_back(Seconds([&] {
      ElementsToOrient(model, flips);
      for (const int32_t e : flips) FlipCorners(model.elements[e]);
    }));
    // Back to the damaged mesh for the next run.
    for (const int32_t e : flips) FlipCorners(model.elements[e]);
  }
  figures.orient = Median(orients);
  figures.flips = flips.size();
  CheckMesh(model, figures.damaged);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program checks (this restarts the bench once with the settings).
  ketmo::StartWithAllocatorSettings(argv);
  const std::string folder = argc > 1 ? argv[1] : ".";
  std::printf("\n## Mesh check (1M-facet torus)\n\n");
  std::printf("| torus | check without crossing elements, median of 5 | search for crossing elements, median of 5 | "
              "whole check's bytes per element beyond the model | orientation with every 7th "
              "element flipped, median of 3 |\n|---|---|---|---|---|\n");
  std::vector<std::string> notes;
  for (const bool stl : {true, false}) {
    for (const bool shuffled : {false, true}) {
      MeshModel model;
      if (!MakeBenchMesh(folder, stl, shuffled, model)) return 1;
      const Figures f = Measure(model);
      const std::string name = std::string(stl ? "binary STL" : "shared nodes") + (shuffled ? ", shuffled" : ", tidy");
      std::printf("| %s | %.3f s (target 0.25: %s) | %.3f s (target 1.0: %s) | ", name.c_str(), f.check,
                  f.check <= 0.25 ? "met" : "missed", f.crossing, f.crossing <= 1.0 ? "met" : "missed");
      if (f.bytesPerElement >= 0) {
        std::printf("%.1f (target 60: %s) | ", f.bytesPerElement, f.bytesPerElement <= 60 ? "met" : "missed");
      } else {
        std::printf("not measured (/proc/self/clear_refs) | ");
      }
      std::printf("%.3f s (target 0.5: %s) |\n", f.orient, f.orient <= 0.5 ? "met" : "missed");
      char note[400];
      std::snprintf(note, sizeof note,
                    "%s: %d elements, %d nodes, %lld positions, %lld edges, %lld shells, %lld crossing elements, "
                    "volume %.6g; with every 7th element flipped: %lld inconsistent edges, %zu elements to flip back.",
                    name.c_str(), model.elementCount, model.nodeCount, (long long)f.result.positions,
                    (long long)f.result.edges, (long long)f.result.shells, (long long)f.crossingFound, f.result.volume,
                    (long long)f.damaged.inconsistentEdges, f.flips);
      notes.push_back(note);
      FreeMesh(model);
    }
  }
  std::printf("\n");
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());
  return 0;
}
