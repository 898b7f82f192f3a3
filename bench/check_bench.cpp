// The mesh check on a 1M-facet torus read from binary STL: its time, the
// memory it takes beyond the model (bytes per element), and the orientation
// of the same mesh with a part of it flipped. The folder for the generated
// file is the first argument.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  // As the program checks (this restarts the bench once with the settings).
  ketmo::StartWithAllocatorSettings(argv);
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string path = folder + "/check-1m-binary.stl";
  {
    MeshModel torus;
    MakeTorus(torus, 1000000);
    const bool written = WriteBinaryStl(path, torus);
    FreeMesh(torus);
    if (!written) {
      std::fprintf(stderr, "check bench: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  MeshModel model;
  if (ReadStl(path.c_str(), model) != 0) {
    std::fprintf(stderr, "check bench: cannot read %s\n", path.c_str());
    return 1;
  }
  std::printf("\n## Mesh check (1M-facet torus from binary STL: %d elements, %d nodes)\n\n", model.elementCount,
              model.nodeCount);

  // Memory first, in a process whose peak is the model's.
  MeshCheckResult result;
  const long before = StatusKiB("VmRSS:");
  const bool reset = ResetPeak();
  CheckMesh(model, result);
  const long peak = StatusKiB("VmHWM:");
  const double bytesPerElement = reset ? double(peak - before) * 1024.0 / model.elementCount : -1;

  std::vector<double> checks;
  for (int run = 0; run < 5; ++run) checks.push_back(Seconds([&] { CheckMesh(model, result); }));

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
  MeshCheckResult damaged;
  CheckMesh(model, damaged);

  std::printf("| measure | value | target |\n|---|---|---|\n");
  std::printf("| check, in process (median of 5) | %.3f s | |\n", Median(checks));
  if (bytesPerElement >= 0) {
    std::printf("| memory of the check beyond the model | %.1f bytes per element | at most 40: %s |\n",
                bytesPerElement, bytesPerElement <= 40 ? "met" : "missed");
  } else {
    std::printf("| memory of the check beyond the model | not measured (/proc/self/clear_refs) | at most 40 |\n");
  }
  std::printf("| orientation of every 7th element flipped, with the flips (median of 3) | %.3f s | at most 0.5 s: %s |\n",
              Median(orients), Median(orients) <= 0.5 ? "met" : "missed");
  std::printf("\nThe torus: %lld positions, %lld edges, %lld shells, volume %.6g; with every 7th element flipped: "
              "%lld inconsistent edges, %zu elements to flip back.\n",
              (long long)result.positions, (long long)result.edges, (long long)result.shells, result.volume,
              (long long)damaged.inconsistentEdges, flips.size());
  FreeMesh(model);
  return 0;
}
