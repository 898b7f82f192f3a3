/*
 * Runs the mesh readers, writers, check and repair on arbitrary bytes and returns a description of
 * the first broken promise, or an empty string. The first byte of an input steers the check and
 * the rest is the file: it goes into one shared in-memory file, is read through a path, and the
 * resulting model is checked. Round trip and repair go on from a model that was read successfully.
 * The input file, the chunk size setting and the list of OBJ reports are shared by the whole
 * process, so checks must run one after another.
 */
#include "fuzz/mesh_fuzz_checks.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input_file.h"
#include "mesh/mesh_check.h"
#include "mesh/mesh_model.h"
#include "mesh/mesh_repair.h"
#include "mesh/mesh_writers.h"
#include "mesh/number_text.h"
#include "mesh/obj_reader.h"
#include "mesh/off_reader.h"
#include "mesh/ply_reader.h"
#include "mesh/read_report.h"
#include "mesh/parallel_chunks.h"
#include "mesh/stl_binary_writer.h"
#include "mesh/stl_reader.h"
#include "mesh/threemf_reader.h"
#include "mesh/vrml_reader.h"

namespace ketmo::fuzz {
namespace {

using Reader = int (*)(const char*, MeshModel&);

// Plain calls, so that arguments the readers may take beyond these keep their defaults.
int ReadStlFile(const char* path, MeshModel& model) { return ReadStl(path, model); }
int ReadVrmlFile(const char* path, MeshModel& model) { return ReadVrml(path, model); }
// The readers that report why they failed: a failure without a reason is a fault.
template <int (*kRead)(const char*, MeshModel&, ReadObserver*, MeshReadReport*)>
int ReadExplained(const char* path, MeshModel& model) {
  MeshReadReport report;
  const int result = kRead(path, model, nullptr, &report);
  // The codes -1 and -2 are neither success (0) nor an ordinary failure (1), so CheckModel reports
  // them as a wrong result without needing to know about reports.
  if (result == 1 && report.problem.empty()) return -1;
  if (result == 0 && report.skippedFaces < 0) return -2;
  return result;
}

// The results and reports of the OBJ reads of one check, in order.
std::vector<std::pair<int, MeshReadReport>> g_objReads;
// The Reader signature has no room for a report, so each read leaves its own in g_objReads, where
// CheckObjReader looks afterwards: one entry for a default read, two when a tiny chunk size led to
// a second read.
int ReadObjFile(const char* path, MeshModel& model) {
  MeshReadReport report;
  const int result = ReadObj(path, model, nullptr, &report);
  g_objReads.emplace_back(result, report);
  return result;
}

// Frees the model on every way out of a check.
struct OwnedModel {
  MeshModel model;
  ~OwnedModel() { FreeMesh(model); }
};

// Made on the first call and kept until the process ends. Each Replace overwrites the bytes of the
// input before, so the path stands for the current input only.
FuzzInputFile& InputFile() {
  static FuzzInputFile file;
  return file;
}

// The chunk size stays changed only for the read it is meant for.
int ReadWithChunks(Reader read, const char* path, uint64_t chunkBytes, MeshModel& model) {
  SetTextChunkBytesForTesting(chunkBytes);
  const int result = read(path, model);
  // Zero brings back the default size. The comparison read in ReadAndCheck calls the reader
  // directly and depends on this.
  SetTextChunkBytesForTesting(0);
  return result;
}

std::string Describe(const std::string& what, int64_t got, int64_t expected) {
  return what + ": " + std::to_string(got) + " where " + std::to_string(expected) + " was expected";
}

// What every reader promises about the model it leaves.
std::string CheckModel(int result, const MeshModel& m, bool stl) {
  // Result 1 is the ordinary failure, for which the model must be empty. Once this method has
  // returned an empty string, the result can only be 0 or 1, and callers rely on that.
  if (result == 1) {
    if (m.nodeCount != 0 || m.elementCount != 0) return "a failed read left counts behind";
    if (m.nodes || m.elements) return "a failed read left storage behind";
    return "";
  }
  if (result != 0) return Describe("result", result, 0);
  if (m.nodeCount < 0 || m.elementCount < 0) return "a negative count";
  if (m.nodeCount > m.nodeCapacity) return Describe("node count beyond capacity", m.nodeCount, m.nodeCapacity);
  if (m.elementCount > m.elementCapacity) {
    return Describe("element count beyond capacity", m.elementCount, m.elementCapacity);
  }
  if ((m.nodeCount > 0 && !m.nodes) || (m.elementCount > 0 && !m.elements)) return "counts without storage";
  // Computed in 64 bits because three times the element count may not fit in 32. Once this holds,
  // 3 * e + c below cannot overflow, as it stays under nodeCount.
  if (stl && int64_t(m.nodeCount) != 3 * int64_t(m.elementCount)) {
    return Describe("STL node count", m.nodeCount, 3 * int64_t(m.elementCount));
  }
  for (int32_t e = 0; e < m.elementCount; ++e) {
    const MeshElement& element = m.elements[e];
    // Triangles are fine everywhere, quadrilaterals only outside STL. Testing this first also
    // keeps the loop below within the four index slots.
    if (element.cornerCount != 3 && (stl || element.cornerCount != 4)) {
      return Describe("corner count of an element", element.cornerCount, 3);
    }
    for (int c = 0; c < element.cornerCount; ++c) {
      const int32_t index = element.indices[c];
      if (index < 0 || index >= m.nodeCount) return Describe("an index outside the nodes", index, 0);
      // STL facets share no nodes: facet e owns nodes 3e to 3e + 2, so facet 2 must have the
      // corners 6, 7 and 8 in that order.
      if (stl && index != 3 * e + c) return Describe("STL facet corner", index, 3 * int64_t(e) + c);
    }
  }
  return "";
}

// Chunk borders must not change what is read: same result, same bits.
std::string CompareModels(int resultA, const MeshModel& a, int resultB, const MeshModel& b) {
  if (resultA != resultB) return Describe("result with tiny chunks", resultA, resultB);
  if (a.nodeCount != b.nodeCount) return Describe("node count with tiny chunks", a.nodeCount, b.nodeCount);
  if (a.elementCount != b.elementCount) {
    return Describe("element count with tiny chunks", a.elementCount, b.elementCount);
  }
  // The count test keeps null storage away from memcmp. Comparing bytes tells -0 from 0 and
  // accepts equal NaNs, which == would not; for elements it also covers the index slot a triangle
  // leaves unused, so readers must fill that the same way each time.
  if (a.nodeCount > 0 && std::memcmp(a.nodes, b.nodes, size_t(a.nodeCount) * sizeof(MeshNode)) != 0) {
    return "nodes differ with tiny chunks";
  }
  if (a.elementCount > 0 &&
      std::memcmp(a.elements, b.elements, size_t(a.elementCount) * sizeof(MeshElement)) != 0) {
    return "elements differ with tiny chunks";
  }
  return "";
}

// Reads the input once with the chunk size it chose and checks the model;
// with a tiny chunk size, once more with the default for comparison.
std::string ReadAndCheck(Reader read, bool stl, const uint8_t* data, size_t size, OwnedModel& out,
                         int& result) {
  // Set before anything can return, so that an empty input looks like a failed read and callers do
  // not go on with an empty model.
  result = 1;
  if (size == 0) return "";
  const InputOptions options = DecodeOptions(data[0], size - 1);
  FuzzInputFile& file = InputFile();
  if (!file.Replace(data + 1, size - 1)) return "the input file could not be written";
  result = ReadWithChunks(read, file.Path(), options.chunkBytes, out.model);
  std::string problem = CheckModel(result, out.model, stl);
  // With chunk size 0 the first read already used the default, so a second one would compare it
  // with itself.
  if (!problem.empty() || options.chunkBytes == 0) return problem;
  OwnedModel plain;
  const int plainResult = read(file.Path(), plain.model);
  return CompareModels(result, out.model, plainResult, plain.model);
}

// The identical double; a NaN's payload is not in the text, its sign is.
bool SameNumber(double read, double written) {
  if (std::isnan(read) || std::isnan(written)) {
    return std::isnan(read) && std::isnan(written) && std::signbit(read) == std::signbit(written);
  }
  // Comparing bits rather than values keeps 0 and -0 apart, so a sign lost on the way through a
  // file is noticed.
  return std::bit_cast<uint64_t>(read) == std::bit_cast<uint64_t>(written);
}

std::string CompareNode(const MeshNode& read, const MeshNode& written, int64_t position) {
  if (SameNumber(read.x, written.x) && SameNumber(read.y, written.y) && SameNumber(read.z, written.z)) {
    return "";
  }
  char text[3 * kMaxExpText + 200];
  char* out = text;
  out += std::snprintf(out, 100, "node %lld read back as ", static_cast<long long>(position));
  for (double v : {read.x, read.y, read.z, written.x, written.y, written.z}) {
    out = FormatExpRoundTrip(out, v);
    *out++ = ' ';
  }
  *out = '\0';
  return std::string(text) + "(read, written)";
}

// Removes a written file however the check ends.
struct ScratchFile {
  std::string path;
  // Only picks a name; the writer creates the file. The name depends on the process and the
  // extension alone, so two of these with the same extension must not be alive together. The STL
  // round trips run one after the other for that reason, each removing its file before the next
  // begins.
  explicit ScratchFile(const char* extension) : path(ScratchPath(extension)) {}
  ~ScratchFile() { unlink(path.c_str()); }
};

// The corners of the facets the STL writers make: a quadrilateral becomes
// (c0, c1, c2) and (c0, c2, c3).
std::vector<MeshNode> FacetCorners(const MeshModel& model) {
  std::vector<MeshNode> corners;
  for (int32_t e = 0; e < model.elementCount; ++e) {
    const MeshElement& element = model.elements[e];
    const int32_t* i = element.indices;
    for (int32_t c : {i[0], i[1], i[2]}) corners.push_back(model.nodes[c]);
    // A quadrilateral 5, 6, 7, 8 adds the nodes 5, 6, 7 and then 5, 7, 8, six corners in all.
    if (element.cornerCount == 4) {
      for (int32_t c : {i[0], i[2], i[3]}) corners.push_back(model.nodes[c]);
    }
  }
  return corners;
}

// Every facet's corners come back in order; binary STL holds floats, so
// there each corner comes back as the float nearest it.
std::string StlRoundTrip(const MeshModel& model, bool binary) {
  const std::string kind = binary ? "binary STL" : "STL";
  std::vector<MeshNode> corners = FacetCorners(model);
  if (binary) {
    // Rounds the expected values the way the file does: 0.1 becomes about 0.10000000149. Without
    // this, nearly every corner with a fraction would count as changed.
    for (MeshNode& p : corners) p = {double(float(p.x)), double(float(p.y)), double(float(p.z))};
  }
  ScratchFile file(".stl");
  // A file that could not be written says nothing about the reader, so the check ends here without
  // a problem.
  if ((binary ? WriteStlBinary : WriteStlAscii)(file.path.c_str(), model) != 0) return "";
  OwnedModel back;
  const int result = ReadStl(file.path.c_str(), back.model);
  std::string problem = CheckModel(result, back.model, true);
  if (!problem.empty()) return kind + " read back: " + problem;
  if (corners.empty()) {
    // The header and a zero count are a binary STL file without facets; an
    // ASCII file without facets is not one the reader accepts.
    if (binary) return back.model.nodeCount == 0 ? "" : "facets came from a file written without any";
    return result == 1 ? "" : "an STL file without facets was read";
  }
  // CheckModel accepts a clean failure with result 1, but here the model had facets and the writer
  // reported success, so a failure to read is a problem.
  if (result != 0) return "the written " + kind + " file was not read back";
  if (int64_t(back.model.nodeCount) != int64_t(corners.size())) {
    return Describe(kind + " corners read back", back.model.nodeCount, int64_t(corners.size()));
  }
  for (size_t n = 0; n < corners.size(); ++n) {
    problem = CompareNode(back.model.nodes[n], corners[n], int64_t(n));
    if (!problem.empty()) return kind + " " + problem;
  }
  return "";
}

// VRML keeps shared nodes and quadrilaterals, so nodes and elements are compared one by one with
// the originals instead of as expanded corners. Result 1 is a problem here even for a model
// without elements.
std::string VrmlRoundTrip(const MeshModel& model) {
  ScratchFile file(".wrl");
  if (WriteVrml(file.path.c_str(), model) != 0) return "";
  OwnedModel back;
  const int result = ReadVrml(file.path.c_str(), back.model);
  std::string problem = CheckModel(result, back.model, false);
  if (!problem.empty()) return "VRML read back: " + problem;
  if (result != 0) return "the written VRML file was not read back";
  const MeshModel& m = back.model;
  if (m.nodeCount != model.nodeCount) return Describe("VRML nodes read back", m.nodeCount, model.nodeCount);
  if (m.elementCount != model.elementCount) {
    return Describe("VRML elements read back", m.elementCount, model.elementCount);
  }
  for (int32_t e = 0; e < m.elementCount; ++e) {
    const MeshElement& a = m.elements[e];
    const MeshElement& b = model.elements[e];
    // Only the corners in use are compared; the fourth slot of a triangle may differ. The corner
    // counts are compared first, so the length suits both elements.
    if (a.cornerCount != b.cornerCount || std::memcmp(a.indices, b.indices, sizeof(int32_t) * size_t(a.cornerCount)) != 0) {
      return "VRML element " + std::to_string(e) + " read back with other corners";
    }
  }
  for (int32_t n = 0; n < m.nodeCount; ++n) {
    problem = CompareNode(m.nodes[n], model.nodes[n], n);
    if (!problem.empty()) return "VRML " + problem;
  }
  return "";
}

// The relationships part that leads a 3MF reader to the main model. Its target must stay in step
// with the part name in PackageOf.
const char kPackageRelationships[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>";

// A stored zip package holding the model XML, built in memory.
bool PackageOf(const uint8_t* xml, size_t size, std::string& package) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!buffer) return false;
  // The archive gives up its reference to the buffer when it is closed or discarded. This extra
  // one keeps the finished bytes alive until they have been copied into the package.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  bool ok = archive != nullptr;
  // The same XML is stored under a second path too, so that a model naming that object file finds
  // a part there. libzip reads these bytes only in zip_close and does not copy them before, so the
  // array must live until then.
  const std::pair<const char*, std::string> parts[] = {
      {"_rels/.rels", kPackageRelationships},
      {"3D/3dmodel.model", std::string(reinterpret_cast<const char*>(xml), size)},
      {"3D/Objects/object_1.model", std::string(reinterpret_cast<const char*>(xml), size)}};
  for (const auto& [name, bytes] : parts) {
    if (!ok) break;
    zip_source_t* part = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = part ? zip_file_add(archive, name, part, 0) : -1;
    // Once added, the source belongs to the archive; when adding fails it still belongs to the
    // caller and has to be freed here.
    if (index < 0) zip_source_free(part);
    ok = index >= 0 && zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
  }
  // zip_close is what writes the package into the buffer. When it fails the archive stays open, so
  // it is discarded, as it is when a part could not be added.
  if (archive && (!ok || zip_close(archive) != 0)) {
    zip_discard(archive);
    ok = false;
  }
  zip_stat_t stat;
  if (ok && zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
    package.resize(size_t(stat.size));
    ok = zip_source_read(buffer, package.data(), stat.size) == zip_int64_t(stat.size);
    zip_source_close(buffer);
  } else {
    ok = false;
  }
  zip_source_free(buffer);
  return ok;
}

}  // namespace

InputOptions DecodeOptions(uint8_t byte, size_t fileBytes) {
  InputOptions options{0, (byte & 1) != 0};
  // Bytes from 0xE0 up, one in eight, ask for tiny chunks; the others leave 0, the default. Bits 1
  // to 4 give 1 to 16 bytes: 0xE5 has the value 2 there, so 3 bytes, and its lowest bit chooses
  // VRML.
  if (byte >= 0xE0) {
    // Every chunk costs the reader a few system calls: bounding their number
    // keeps the fuzzer fast, and short inputs still get one- or two-byte chunks.
    const uint64_t fewest = (fileBytes + kMostTinyChunks - 1) / kMostTinyChunks;
    // The 1 + keeps the size above zero even for an empty file, where the lower bound is 0; a zero
    // would silently mean the default. Larger files get larger chunks, so there are at most
    // kMostTinyChunks of them.
    options.chunkBytes = std::max<uint64_t>(1 + ((byte >> 1) & 15), fewest);
  }
  return options;
}

std::string CheckStlReader(const uint8_t* data, size_t size) {
  OwnedModel model;
  int result;
  return ReadAndCheck(&ReadStlFile, true, data, size, model, result);
}

std::string CheckVrmlReader(const uint8_t* data, size_t size) {
  OwnedModel model;
  int result;
  return ReadAndCheck(&ReadVrmlFile, false, data, size, model, result);
}

std::string CheckObjReader(const uint8_t* data, size_t size) {
  OwnedModel model;
  int result;
  // Reports left from the input before would otherwise be compared with this one's. For an empty
  // input the list stays empty and the loop below does not run.
  g_objReads.clear();
  std::string problem = ReadAndCheck(&ReadObjFile, false, data, size, model, result);
  if (!problem.empty()) return problem;
  for (const auto& [readResult, report] : g_objReads) {
    if (readResult == 1 && report.problem.empty()) return "a failed read names no problem";
    if (readResult == 0 && !report.problem.empty()) return "a read names a problem: " + report.problem;
    // A skipped face takes up at least a byte of the file, so the input's size is an upper bound.
    // The sign is tested first because the cast would turn a negative count into a huge one.
    if (report.skippedFaces < 0 || uint64_t(report.skippedFaces) > size) {
      return Describe("skipped faces", report.skippedFaces, 0);
    }
    // Chunk borders change neither what is skipped nor the problem named.
    const MeshReadReport& first = g_objReads.front().second;
    // The first entry is compared with itself, which always agrees; the second, when there is one,
    // is the read with the default chunk size.
    if (report.skippedFaces != first.skippedFaces) return "skipped faces differ with tiny chunks";
    if (report.problem != first.problem) return "problems differ with tiny chunks: " + report.problem + " / " + first.problem;
  }
  return "";
}

std::string CheckThreeMfReader(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  std::string package;
  // Here the lowest bit has another meaning than in DecodeOptions: set, the rest is model XML to
  // be packed, so the fuzzer gets past the zip layer; clear, the rest is taken as the package
  // itself, damaged zip structures included.
  if (data[0] & 1) {
    if (!PackageOf(data + 1, size - 1, package)) return "the package could not be built";
  } else {
    package.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  FuzzInputFile& file = InputFile();
  if (!file.Replace(reinterpret_cast<const uint8_t*>(package.data()), package.size())) {
    return "the input file could not be written";
  }
  OwnedModel model;
  MeshReadReport report;
  const int result = Read3mf(file.Path(), model.model, nullptr, &report);
  std::string problem = CheckModel(result, model.model, false);
  if (!problem.empty()) return problem;
  if (result == 1 && report.problem.empty()) return "a failed read gave no reason";
  if (result == 0 && report.unit.empty()) return "a read gave no unit";
  for (int32_t e = 0; e < model.model.elementCount; ++e) {
    // CheckModel lets quadrilaterals through for every format but STL, so the stricter rule for
    // 3MF is checked here.
    if (model.model.elements[e].cornerCount != 3) return "a 3MF element that is not a triangle";
  }
  return "";
}

std::string CheckPlyReader(const uint8_t* data, size_t size) {
  OwnedModel model;
  int result;
  // ReadExplained turns a failure without a reason, or a negative count of skipped faces, into a
  // result that CheckModel rejects, so nothing is left to look at afterwards. OFF goes the same
  // way.
  return ReadAndCheck(&ReadExplained<&ReadPly>, false, data, size, model, result);
}

std::string CheckOffReader(const uint8_t* data, size_t size) {
  OwnedModel model;
  int result;
  return ReadAndCheck(&ReadExplained<&ReadOff>, false, data, size, model, result);
}

namespace {

// The mesh of the round trip and of the repair: STL or VRML, as the input's
// first byte says; the reader's promises checked.
std::string ReadStlOrVrml(const uint8_t* data, size_t size, OwnedModel& model, int& result) {
  // Needs at least one byte, which both callers make sure of. The STL flag passed on must match
  // the reader, since it turns on the strict corner order.
  const bool vrml = DecodeOptions(data[0], size - 1).vrml;
  return ReadAndCheck(vrml ? &ReadVrmlFile : &ReadStlFile, !vrml, data, size, model, result);
}

}  // namespace

std::string CheckRoundTrip(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  OwnedModel model;
  int result;
  std::string problem = ReadStlOrVrml(data, size, model, result);
  // A failed read that kept its promises is no problem, but leaves nothing to write.
  if (!problem.empty() || result != 0) return problem;
  problem = StlRoundTrip(model.model, false);
  if (!problem.empty()) return problem;
  problem = StlRoundTrip(model.model, true);
  if (!problem.empty()) return problem;
  return VrmlRoundTrip(model.model);
}

namespace {

// What every check promises of its findings: lists ascending, within the mesh,
// as long as their counts say.
std::string CheckFindings(const MeshModel& m, const MeshCheckResult& r) {
  auto ascendingWithin = [&m](const std::vector<int32_t>& elements) {
    for (size_t i = 0; i < elements.size(); ++i) {
      // The comparison with the element before is strict, so a repeated element fails too: 3, 7, 7
      // is rejected just like 7, 3.
      if (elements[i] < 0 || elements[i] >= m.elementCount || (i > 0 && elements[i] <= elements[i - 1])) return false;
    }
    return true;
  };
  if (!ascendingWithin(r.crossing) || !ascendingWithin(r.degenerate) || !ascendingWithin(r.duplicates)) {
    return "a list of elements that is not ascending within the mesh";
  }
  if (int64_t(r.crossing.size()) != r.crossingElements) {
    return Describe("crossing elements listed", int64_t(r.crossing.size()), r.crossingElements);
  }
  for (const auto* sides : {&r.openSides, &r.nonManifoldSides, &r.inconsistentSides}) {
    for (const MeshSide& side : *sides) {
      // The element is tested before it is used to look up its corner count; the order of these
      // conditions keeps the lookup within the list.
      if (side.element < 0 || side.element >= m.elementCount || side.corner < 0 ||
          side.corner >= m.elements[side.element].cornerCount) {
        return "a side outside the mesh";
      }
    }
  }
  return "";
}

}  // namespace

std::string CheckRepair(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  OwnedModel model;
  int result;
  std::string problem = ReadStlOrVrml(data, size, model, result);
  if (!problem.empty() || result != 0) return problem;
  MeshModel& m = model.model;
  // Small budgets keep every input quick; the limits themselves are what is tried.
  MeshCheckOptions checkOptions;
  checkOptions.crossingPairBudget = 20000;
  MeshCheckResult before;
  if (CheckMesh(m, before, checkOptions) != 0) return "the check ran out of memory";
  problem = CheckFindings(m, before);
  if (!problem.empty()) return "before the repair: " + problem;

  // Taken now because RepairMesh changes the model in place, and the sums below need the count
  // from before.
  const int64_t elementsBefore = m.elementCount;
  HoleFillOptions fillOptions;
  fillOptions.maxHoleEdges = 300;
  MeshRepairReport report;
  if (RepairMesh(m, fillOptions, report) != 0) return "the repair ran out of memory";
  const HoleFillResult& holes = report.holes;
  // Every hole must end up in exactly one group: filled, too large, or unfilled.
  if (holes.holes != holes.filled + holes.tooLarge + holes.unfilled) return "the holes do not add up";
  const int64_t added = int64_t(holes.triangles.size());
  // With 12 elements, 1 degenerate and 2 duplicates removed and 4 triangles added, 13 must remain.
  // An element counted both as degenerate and as duplicate would break the sum.
  const int64_t expected = elementsBefore - report.degenerateRemoved - report.duplicatesRemoved + added;
  if (m.elementCount != expected) return Describe("elements after the repair", m.elementCount, expected);
  if (report.flipped < 0 || report.flipped > elementsBefore) return Describe("flipped", report.flipped, 0);
  for (int32_t e = 0; e < m.elementCount; ++e) {
    const MeshElement& element = m.elements[e];
    if (element.cornerCount != 3 && element.cornerCount != 4) return "an element of another corner count";
    for (int32_t k = 0; k < element.cornerCount; ++k) {
      if (element.indices[k] < 0 || element.indices[k] >= m.nodeCount) return "a corner that is no node";
    }
  }
  MeshCheckResult after;
  // The same options as before the repair, so the second check works under the same budget. Its
  // findings must hold for the changed mesh, where old element numbers may no longer fit.
  if (CheckMesh(m, after, checkOptions) != 0) return "the check after the repair ran out of memory";
  problem = CheckFindings(m, after);
  if (!problem.empty()) return "after the repair: " + problem;
  // The clean-up leaves no degenerate element: only a patch's triangle can be one.
  for (const int32_t e : after.degenerate) {
    // The patch triangles are the last ones in the list: with 13 elements of which 4 were added,
    // elements 0 to 8 must not be degenerate, while 9 to 12 may be.
    if (e < m.elementCount - added) return "a degenerate element the clean-up left";
  }
  return "";
}

}  // namespace ketmo::fuzz
