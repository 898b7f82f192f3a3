// The mesh-file benchmark: generates closed meshes, times the writers and the
// readers in process (every text format beside ASCII STL), then loads each file as a whole process next to the
// peer tools (runs interleaved A B A B, medians reported) and prints ratios.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/mesh_formats.h"
#include "mesh/mesh_writers.h"
#include "mesh/obj_writer.h"
#include "mesh/off_writer.h"
#include "mesh/ply_writer.h"
#include "mesh/stl_binary_writer.h"
#include "mesh/threemf_writer.h"
#include "mesh/number_text.h"
#include "mesh/obj_reader.h"
#include "mesh/off_reader.h"
#include "mesh/ply_reader.h"
#include "mesh/stl_reader.h"
#include "mesh/vrml_reader.h"
#include "process_timer.h"
#include "torus_mesh.h"

namespace {

// The steady clock never steps back, so a change of the system time during the work cannot distort
// the result.
double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The values 4, 1, 3, 2 give 2.5, the
// mean of the middle two. An empty list gives 0, which happens for a peer that is not installed.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Counts a megabyte as 1,000,000 bytes; a file that cannot be examined counts as 0.
double FileMB(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? double(info.st_size) / 1e6 : 0;
}

// Reads facet counts separated by white space from the environment and stops at the first word
// that is not a number: "100000 x 5000" gives 100000 alone. With no number at all, the three
// default sizes apply.
std::vector<int64_t> Sizes() {
  std::vector<int64_t> sizes;
  if (const char* text = std::getenv("KETMO_BENCH_SIZES")) {
    std::istringstream in(text);
    for (int64_t n; in >> n;) sizes.push_back(n);
  }
  if (sizes.empty()) sizes = {100000, 1000000, 5000000};
  return sizes;
}

// 5000000 becomes 5M and 1500000 becomes 1500K. The division drops the remainder, so 100000 and
// 100500 both become 100K; as the label is part of the file names, such sizes would overwrite each
// other's files.
std::string Label(int64_t n) {
  return n % 1000000 == 0 ? std::to_string(n / 1000000) + "M" : std::to_string(n / 1000) + "K";
}

// The model's coordinates as a file written with seven significant digits gives
// them back: the numbers most saves write, those that need no more digits.
void RoundToSevenDigits(MeshModel& model) {
  // Goes through text and back: 1.23456789 is written with six decimals in exponent form and
  // parsed as 1.234568. The formatter returns the end of the text, so the difference is its
  // length.
  auto round = [](double& v) {
    char text[ketmo::kMaxExpText];
    v = ketmo::ParseDouble(text, size_t(ketmo::FormatExp6(text, v) - text));
  };
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    round(model.nodes[i].x);
    round(model.nodes[i].y);
    round(model.nodes[i].z);
  }
}

// The paths of one generated mesh in each format that is read back, with the facet count asked
// for.
struct MeshFiles {
  int64_t facets;
  std::string binary, ascii, vrml, obj, binaryPly, asciiPly, off;
};

// The model as an OBJ file with shared vertices, its numbers written as the
// ASCII STL writer writes them, so that the two readers parse the same numbers.
bool WriteObjText(const std::string& path, const MeshModel& model) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::string text;
  char number[ketmo::kMaxExpText];
  // Collects the text and writes it out once it passes 1 MiB, which spares a library call for each
  // line. Passing true writes whatever is left.
  auto flush = [&](bool always) {
    if (always || text.size() > (size_t{1} << 20)) {
      std::fwrite(text.data(), 1, text.size(), file);
      text.clear();
    }
  };
  for (int32_t i = 0; i < model.nodeCount; ++i) {
    text += "v";
    for (double value : {model.nodes[i].x, model.nodes[i].y, model.nodes[i].z}) {
      text += ' ';
      text.append(number, ketmo::FormatExpRoundTrip(number, value));
    }
    text += '\n';
    flush(false);
  }
  for (int32_t e = 0; e < model.elementCount; ++e) {
    text += "f";
    // OBJ counts vertices from 1, so node 0 is written as 1.
    for (int c = 0; c < model.elements[e].cornerCount; ++c) text += ' ' + std::to_string(model.elements[e].indices[c] + 1);
    text += '\n';
    flush(false);
  }
  flush(true);
  return std::fclose(file) == 0;
}

// A program to compare with: its name in the table and the function that builds its argument list
// for a file. The first argument is the program looked up before the runs.
struct Peer {
  std::string name;
  std::vector<std::string> (*command)(const std::string& file);
};

std::vector<std::string> Admesh(const std::string& f) { return {"admesh", "-c", f}; }
std::vector<std::string> Assimp(const std::string& f) { return {"assimp", "info", f, "-r"}; }
std::vector<std::string> F3d(const std::string& f) { return {"f3d", "--no-render", f}; }
// Not a peer: it only reads the file through, which gives the floor that each loader's time is set
// against.
std::vector<std::string> Cat(const std::string& f) { return {"cat", f}; }

// Keeps the share done, as the window's progress does.
class ShareRecord : public ReadObserver {
 public:
  // Returning true lets the read go on to its end. Relaxed order is enough, as no other data
  // depends on this number.
  bool Continue(double doneShare) override {
    m_percent.store(int(doneShare * 100), std::memory_order_relaxed);
    return true;
  }

 private:
  std::atomic<int> m_percent{0};
};

// Medians of one file's runs, times in seconds and peak memory in MiB. The peer's values count
// only when peerOk is true.
struct Comparison {
  double ketmo = 0, ketmoMiB = 0, peer = 0, peerMiB = 0, floor = 0;
  bool peerOk = false;
};

// Each round runs the load program, the peer and cat in turn, so a slow spell of the machine
// touches all three. Without the peer, the other two are still measured.
Comparison Compare(const std::string& file, const Peer& peer, int rounds) {
  std::vector<double> ketmo, peerTimes, floors, ketmoMem, peerMem;
  const bool havePeer = ProgramExists(peer.command(file)[0]);
  Comparison result;
  result.peerOk = havePeer;
  for (int r = 0; r < rounds; ++r) {
    const ProcessRun a = RunProcess({KETMO_LOAD_PROGRAM, file});
    ketmo.push_back(a.seconds);
    ketmoMem.push_back(a.peakMiB);
    if (havePeer) {
      const ProcessRun b = RunProcess(peer.command(file));
      // One failed run is enough to mark the whole comparison as not available.
      result.peerOk = result.peerOk && b.ok;
      peerTimes.push_back(b.seconds);
      peerMem.push_back(b.peakMiB);
    }
    floors.push_back(RunProcess(Cat(file)).seconds);
  }
  result.ketmo = Median(ketmo);
  result.ketmoMiB = Median(ketmoMem);
  result.peer = Median(peerTimes);
  result.peerMiB = Median(peerMem);
  result.floor = Median(floors);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "bench-data";
  // Creates only the last part of the path, so its parent must exist. For a directory already
  // there the call fails and the run simply goes on.
  mkdir(dir.c_str(), 0755);
  std::vector<MeshFiles> files;

  std::printf("## Writing (generated torus meshes)\n\n");
  std::printf("| mesh | writer | file MB | seconds | MB/s |\n|---|---|---|---|---|\n");
  for (int64_t n : Sizes()) {
    // The values follow the field order of MeshFiles; a field moved there without its path here
    // would swap formats silently, since the paths are all strings.
    MeshFiles f{n,
                dir + "/torus-" + Label(n) + "-binary.stl",
                dir + "/torus-" + Label(n) + "-ascii.stl",
                dir + "/torus-" + Label(n) + ".wrl",
                dir + "/torus-" + Label(n) + ".obj",
                dir + "/torus-" + Label(n) + "-binary.ply",
                dir + "/torus-" + Label(n) + "-ascii.ply",
                dir + "/torus-" + Label(n) + ".off"};
    MeshModel model;
    MakeTorus(model, n);
    const double stl = Seconds([&] { WriteStlAscii(f.ascii.c_str(), model); });
    const double vrml = Seconds([&] { WriteVrml(f.vrml.c_str(), model); });
    // This file and the four after it are written untimed: they are input for the reading part.
    WriteBinaryStl(f.binary, model);
    WriteObjText(f.obj, model);
    WritePly(f.binaryPly, model, true);
    WritePly(f.asciiPly, model, false);
    WriteOff(f.off.c_str(), model);
    std::printf("| %s | WriteStlAscii | %.0f | %.3f | %.0f |\n", Label(n).c_str(), FileMB(f.ascii), stl,
                FileMB(f.ascii) / stl);
    std::printf("| %s | WriteVrml | %.0f | %.3f | %.0f |\n", Label(n).c_str(), FileMB(f.vrml), vrml,
                FileMB(f.vrml) / vrml);
    // The writers of the other formats, each file removed once timed (under
    // names of their own: the files read below stay).
    const struct {
      // One signature for all the writers lets a single loop time them.
      const char* name;
      int (*write)(const char*, const MeshModel&);
      const char* ending;
    } others[] = {{"WriteStlBinary", &WriteStlBinary, "-written-binary.stl"},
                  {"WriteObj", &WriteObj, "-written.obj"},
                  {"WritePly", &WritePly, "-written.ply"},
                  {"WriteOff", &WriteOff, "-written.off"},
                  {"Write3mf", &Write3mf, "-written.3mf"}};
    for (const auto& other : others) {
      const std::string path = dir + "/torus-" + Label(n) + other.ending;
      const double seconds = Seconds([&] { other.write(path.c_str(), model); });
      std::printf("| %s | %s | %.0f | %.3f | %.0f |\n", Label(n).c_str(), other.name, FileMB(path), seconds,
                  FileMB(path) / seconds);
      unlink(path.c_str());
    }
    // Changes the model in place, so it has to come after everything written at full precision.
    // Only the two short-number files below are made from it.
    RoundToSevenDigits(model);
    const std::string shortStl = dir + "/torus-" + Label(n) + "-7digits-ascii.stl";
    const std::string shortVrml = dir + "/torus-" + Label(n) + "-7digits.wrl";
    const double shortStlSeconds = Seconds([&] { WriteStlAscii(shortStl.c_str(), model); });
    const double shortVrmlSeconds = Seconds([&] { WriteVrml(shortVrml.c_str(), model); });
    std::printf("| %s, 7 digits | WriteStlAscii | %.0f | %.3f | %.0f |\n", Label(n).c_str(), FileMB(shortStl),
                shortStlSeconds, FileMB(shortStl) / shortStlSeconds);
    std::printf("| %s, 7 digits | WriteVrml | %.0f | %.3f | %.0f |\n", Label(n).c_str(), FileMB(shortVrml),
                shortVrmlSeconds, FileMB(shortVrml) / shortVrmlSeconds);
    unlink(shortStl.c_str());
    unlink(shortVrml.c_str());
    // Shows the rows of a finished size at once even when the output goes to a pipe or file.
    std::fflush(stdout);
    FreeMesh(model);
    files.push_back(f);
  }

  // Every file of a size is read once per round, the rounds one after another,
  // so that a change in the machine's load falls on all readers alike and the
  // ratios to the ASCII STL reader compare like with like.
  constexpr int kReadRounds = 7;
  std::printf("\n## Reading in process (median of %d rounds; each round reads every file, plain then observed)\n\n",
              kReadRounds);
  std::printf("The observed read reports its progress to an observer as the program's window does. The last column "
              "is the MB/s of the read to that of the ASCII STL read of the same mesh.\n\n");
  std::printf("| file | MB | facets | seconds | MB/s | with progress s | ratio | MB/s to ASCII STL |\n"
              "|---|---|---|---|---|---|---|---|\n");
  for (const MeshFiles& f : files) {
    // The ASCII STL file must stay at index 1, because the reference rate below is taken from
    // plain[1].
    const std::vector<std::string> paths = {f.binary, f.ascii, f.vrml, f.obj, f.binaryPly, f.asciiPly, f.off};
    std::vector<std::vector<double>> plain(paths.size()), observed(paths.size());
    std::vector<int32_t> elements(paths.size(), 0);
    // Times the read alone; freeing the mesh falls outside the measurement. The element count is
    // kept for the table, each read replacing the one before.
    auto read = [&](size_t i, ReadObserver* observer) {
      MeshModel model;
      const double t = Seconds([&] { ketmo::ReadMeshFile(paths[i].c_str(), model, observer); });
      elements[i] = model.elementCount;
      FreeMesh(model);
      return t;
    };
    for (int r = 0; r < kReadRounds; ++r) {
      for (size_t i = 0; i < paths.size(); ++i) {
        ShareRecord record;
        // Both variants of a file run back to back, so the progress ratio compares reads made
        // under nearly the same load.
        plain[i].push_back(read(i, nullptr));
        observed[i].push_back(read(i, &record));
      }
    }
    const double stlRate = FileMB(f.ascii) / Median(plain[1]);
    for (size_t i = 0; i < paths.size(); ++i) {
      const double t = Median(plain[i]), withProgress = Median(observed[i]);
      // The rate uses each file's own size, so a compact format can finish sooner and still show a
      // lower MB/s. At 400 MB/s against 200 for ASCII STL, the last column shows 2.00.
      const double rate = FileMB(paths[i]) / t;
      // Cuts the directory and its slash off the path, leaving the bare file name.
      std::printf("| %s | %.0f | %d | %.3f | %.0f | %.3f | %.3f | %.2f |\n", paths[i].substr(dir.size() + 1).c_str(),
                  FileMB(paths[i]), elements[i], t, rate, withProgress, withProgress / t, rate / stlRate);
    }
    std::fflush(stdout);
  }

  // The smallest file stands for the process baseline of the load program.
  const std::string tiny = dir + "/tiny.stl";
  {
    MeshModel model;
    // With only 36 facets, nearly all the memory measured belongs to the process itself.
    MakeTorus(model, 36);
    WriteBinaryStl(tiny, model);
    FreeMesh(model);
  }
  // Subtracted from each peak below to show what the mesh adds: a peak of 110 MiB over a baseline
  // of 10 gives 100.
  const double baseline = RunProcess({KETMO_LOAD_PROGRAM, tiny}).peakMiB;

  std::printf("\n## Whole-process load, side by side (runs interleaved, medians; ratio = peer / ketmo_load)\n\n");
  std::printf("| file | ketmo_load s | peak MiB | above baseline MiB | peer | peer s | peer MiB | ratio | cat s |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  const Peer admesh{"admesh -c", &Admesh}, assimp{"assimp info -r", &Assimp}, f3d{"f3d --no-render", &F3d};
  for (const MeshFiles& f : files) {
    // Fewer rounds keep the largest meshes affordable. Both counts are odd, so each median is a
    // run that took place, not a mean of two.
    const int rounds = f.facets >= 5000000 ? 3 : 5;
    // Each peer is paired with one format, so a row compares two programs on the same file, while
    // rows of different peers do not compare with each other.
    const std::pair<std::string, Peer> runs[] = {{f.binary, admesh}, {f.ascii, assimp}, {f.vrml, f3d}};
    for (const auto& [path, peer] : runs) {
      const Comparison c = Compare(path, peer, rounds);
      // Prints the first half of the row; the branch below completes it, with or without the
      // peer's values.
      std::printf("| %s | %.3f | %.0f | %.0f | %s | ", path.substr(dir.size() + 1).c_str(), c.ketmo, c.ketmoMiB,
                  c.ketmoMiB - baseline, peer.name.c_str());
      if (c.peerOk) {
        // The ratio is the peer's time over the load program's: 3 s against 1.5 s prints 2.00x, so
        // above 1 the peer is slower.
        std::printf("%.3f | %.0f | %.2fx | %.3f |\n", c.peer, c.peerMiB, c.peer / c.ketmo, c.floor);
      } else {
        std::printf("n/a | n/a | n/a | %.3f |\n", c.floor);
      }
      std::fflush(stdout);
    }
  }
  std::printf("\nProcess baseline of ketmo_load (36-facet file): %.1f MiB peak.\n", baseline);
  return 0;
}
