#include "mesh/stl_reader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/memory_guard.h"
#include "mesh/number_text.h"
#include "mesh/parallel_chunks.h"
#include "mesh/read_observer.h"
#include "mesh/read_only_file.h"
#include "mesh/split_line.h"
#include "mesh/text_line_reader.h"

namespace {

using ketmo::ProgressMeter;
using ketmo::ReadOnlyFile;
using ketmo::TextLineReader;

constexpr size_t kStlPieceLimit = 4999;

// Facet e of an STL file is the triangle of its own three nodes.
void SetFacetElement(MeshModel& model, int64_t e) {
  MeshElement& element = model.elements[e];
  element.indices[0] = int32_t(3 * e);
  element.indices[1] = int32_t(3 * e + 1);
  element.indices[2] = int32_t(3 * e + 2);
  element.cornerCount = 3;
}

// --- ASCII ---------------------------------------------------------------
//
// The facet walk is a machine of four states: 0 outside a facet, and 1 to 3
// inside one after 0 to 2 vertex lines. The file is cut into chunks that are
// read in parallel; the first pass records, for every state a chunk may be
// entered in, where it leaves and how many facets it completes. Chaining those
// gives every chunk its entry state and first facet, so that the second pass
// can store the nodes of all chunks in parallel, straight into place.

constexpr int kFacetStates = 4;

struct LineKind {
  bool facet;
  bool vertex;
};

LineKind Classify(const char* text, size_t length) {
  // Most lines are told apart by their first character; only candidates are compared.
  size_t i = 0;
  while (i < length && ketmo::IsTokenSeparator(text[i])) ++i;
  const char first = i < length ? char(text[i] | 0x20) : '\0';
  if (first == 'f') return {ketmo::FirstTokenStartsWith(text + i, length - i, "facet", 5), false};
  if (first == 'v') return {false, ketmo::FirstTokenStartsWith(text + i, length - i, "vertex", 6)};
  return {false, false};
}

// Fields 1 to 3 of a vertex line, as SplitLine would cut them: the second,
// third and fourth tokens, each at most 99 characters, empty when missing.
void VertexFields(const char* text, size_t length, ketmo::TokenSpan* fields) {
  const char* p = text;
  const char* end = text + length;
  for (int field = 0; field < 4; ++field) {
    while (p < end && ketmo::IsTokenSeparator(*p)) ++p;
    const char* start = p;
    while (p < end && *p != '\0' && !ketmo::IsTokenSeparator(*p)) ++p;
    if (field > 0) fields[field] = {start, uint32_t(std::min<size_t>(size_t(p - start), kTokenFieldSize - 1))};
    if (p < end && *p == '\0') end = p;  // a NUL ends the line
  }
}

// One line of the facet walk; counts a facet when its third vertex arrives.
int Step(int state, LineKind kind, int64_t& facets) {
  if (state == 0) return kind.facet ? 1 : 0;
  if (!kind.vertex) return state;
  if (state == 3) {
    ++facets;
    return 0;
  }
  return state + 1;
}

struct ChunkSummary {
  uint64_t lines = 0;
  int exitState[kFacetStates] = {0, 1, 2, 3};
  int64_t facets[kFacetStates] = {0, 0, 0, 0};
  bool endedByMark = false;
  bool failed = false;
};

ChunkSummary SummarizeChunk(int fd, uint64_t fileSize, uint64_t begin, uint64_t stop) {
  ChunkSummary summary;
  TextLineReader reader(fd, kStlPieceLimit);
  reader.ExpectFileSize(fileSize);
  reader.SetRange(begin, stop);
  const char* text;
  size_t length;
  while (reader.Next(text, length)) {
    ++summary.lines;
    const LineKind kind = Classify(text, length);
    for (int s = 0; s < kFacetStates; ++s) summary.exitState[s] = Step(summary.exitState[s], kind, summary.facets[s]);
  }
  summary.endedByMark = reader.EndedByMark();
  summary.failed = reader.Failed();
  return summary;
}

struct ChunkPlan {
  bool used = false;
  int entryState = 0;
  int64_t firstFacet = 0;
  int exitState = 0;
  int64_t facets = 0;
};

// Stores the vertices of one chunk; false when the file no longer reads as it
// did in the first pass.
bool StoreChunk(int fd, uint64_t fileSize, uint64_t begin, uint64_t stop, const ChunkPlan& plan,
                int64_t totalFacets, MeshModel& model) {
  TextLineReader reader(fd, kStlPieceLimit);
  reader.ExpectFileSize(fileSize);
  reader.SetRange(begin, stop);
  int state = plan.entryState;
  int64_t facet = plan.firstFacet;
  const char* text;
  size_t length;
  ketmo::TokenSpan fields[4];
  while (reader.Next(text, length)) {
    const LineKind kind = Classify(text, length);
    if (state == 0) {
      if (kind.facet) state = 1;
      continue;
    }
    if (!kind.vertex) continue;
    // A facet that the input cuts off is never completed and never counted.
    if (facet < totalFacets) {
      VertexFields(text, length, fields);
      MeshNode& node = model.nodes[3 * facet + (state - 1)];
      node.x = ketmo::ParseDouble(fields[1].text, fields[1].length);
      node.y = ketmo::ParseDouble(fields[2].text, fields[2].length);
      node.z = ketmo::ParseDouble(fields[3].text, fields[3].length);
    }
    if (state == 3) {
      ++facet;
      state = 0;
    } else {
      ++state;
    }
  }
  if (reader.Failed() || state != plan.exitState || facet != plan.firstFacet + plan.facets) return false;
  for (int64_t e = plan.firstFacet; e < facet && e < totalFacets; ++e) SetFacetElement(model, e);
  return true;
}

int Fail(MeshModel& model) {
  FreeMesh(model);
  return 1;
}

// --- binary --------------------------------------------------------------

constexpr uint64_t kHeaderBytes = 84;
constexpr uint64_t kRecordBytes = 50;
constexpr uint64_t kRecordsPerBlock = 20000;  // one megabyte of records per read
constexpr uint64_t kBlocksPerChunk = 4;

float LoadFloat(const unsigned char* bytes) {
  uint32_t bits;
  std::memcpy(&bits, bytes, 4);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap32(bits);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

uint32_t LoadUint32(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Reads records [first, first + count); `attributes` gathers their attribute
// words, which colour the facets where a program wrote any.
bool ReadRecords(const ketmo::ReadOnlyFile& file, uint64_t first, uint64_t count, MeshModel& model,
                 unsigned& attributes) {
  std::vector<unsigned char> block(std::min(count, kRecordsPerBlock) * kRecordBytes);
  for (uint64_t done = 0; done < count;) {
    const uint64_t records = std::min(count - done, kRecordsPerBlock);
    if (!file.ReadAt(kHeaderBytes + (first + done) * kRecordBytes, block.data(), records * kRecordBytes)) {
      return false;
    }
    for (uint64_t r = 0; r < records; ++r) {
      const unsigned char* record = block.data() + r * kRecordBytes;
      const uint64_t e = first + done + r;
      MeshNode* node = &model.nodes[3 * e];
      // The normal (the first 12 bytes) is not used.
      for (int v = 0; v < 3; ++v) {
        const unsigned char* xyz = record + 12 + 12 * v;
        node[v] = {LoadFloat(xyz), LoadFloat(xyz + 4), LoadFloat(xyz + 8)};
      }
      attributes |= unsigned(record[48]) | unsigned(record[49]);
      SetFacetElement(model, int64_t(e));
    }
    done += records;
  }
  return true;
}


int ReadAscii(const ReadOnlyFile& file, MeshModel& model, ProgressMeter& meter, MeshReadReport& report) {
  // First pass: count lines and facets, chunk by chunk.
  const std::vector<uint64_t> starts = ketmo::ChunkStarts(file.Size(), ketmo::TextChunkBytes());
  const size_t chunks = starts.size() - 1;
  std::vector<ChunkSummary> summaries(chunks);
  ketmo::RunParallel(chunks, [&](size_t i) {
    if (meter.Stopped()) return;
    summaries[i] = SummarizeChunk(file.Descriptor(), file.Size(), starts[i], starts[i + 1]);
    meter.Advance(ketmo::ChunkBytes(starts, i, file.Size()));
  });
  if (meter.Stopped()) return kReadCancelled;

  std::vector<ChunkPlan> plans(chunks);
  uint64_t lines = 0;
  int state = 0;
  int64_t facets = 0;
  for (size_t i = 0; i < chunks; ++i) {
    const ChunkSummary& summary = summaries[i];
    if (summary.failed) return 1;
    ChunkPlan& plan = plans[i];
    plan = {true, state, facets, summary.exitState[state], summary.facets[state]};
    lines += summary.lines;
    facets += plan.facets;
    state = plan.exitState;
    if (summary.endedByMark) break;  // a Ctrl-Z ends the input
  }
  if (lines == 0 || facets == 0) return 2;

  // A standard facet takes seven lines; facets written in fewer lines still fit,
  // because the first pass counted them.
  const int64_t estimate = int64_t(lines / 7) + 3;
  int64_t capacity = std::max(estimate, facets);
  if (capacity > INT32_MAX / 3) capacity = facets;
  if (capacity > INT32_MAX / 3) return 1;
  if (AllocateMesh(model, int32_t(3 * capacity), int32_t(capacity)) != 0) return Fail(model);

  // Second pass: store every chunk's vertices in place.
  std::atomic<bool> consistent{true};
  ketmo::RunParallel(chunks, [&](size_t i) {
    if (!plans[i].used || !consistent || meter.Stopped()) return;
    if (!StoreChunk(file.Descriptor(), file.Size(), starts[i], starts[i + 1], plans[i], facets, model)) {
      consistent = false;
    }
    meter.Advance(ketmo::ChunkBytes(starts, i, file.Size()));
  });
  if (meter.Stopped()) {
    FreeMesh(model);
    return kReadCancelled;
  }
  if (!consistent) return Fail(model);

  model.nodeCount = int32_t(3 * facets);
  model.elementCount = int32_t(facets);
  // The input ended inside a facet: that facet gave no element.
  report.skippedFaces = state != 0;
  return 0;
}

// Whether a binary file's header declares colours, as Materialise's
// "COLOR=" and "MATERIAL=" do.
bool HeaderDeclaresColours(const unsigned char* header) {
  const std::string text(reinterpret_cast<const char*>(header), 80);
  return text.find("COLOR=") != std::string::npos || text.find("MATERIAL=") != std::string::npos;
}

int ReadBinary(const ReadOnlyFile& file, MeshModel& model, ProgressMeter& meter, MeshReadReport& report) {
  unsigned char header[kHeaderBytes];
  if (!file.ReadAt(0, header, sizeof header)) return 1;
  const uint64_t count = LoadUint32(header + 80);
  // The count must be one the file can hold before any storage is taken for it.
  if (file.Size() < kHeaderBytes + count * kRecordBytes) return 1;
  if (count > INT32_MAX / 3) return 1;
  if (!meter.Admits({3 * count, count})) return kReadCancelled;
  if (AllocateMesh(model, int32_t(3 * count), int32_t(count)) != 0) return Fail(model);

  const uint64_t recordsPerChunk = kRecordsPerBlock * kBlocksPerChunk;
  const size_t chunks = size_t((count + recordsPerChunk - 1) / recordsPerChunk);
  std::atomic<bool> ok{true};
  std::atomic<unsigned> attributes{0};
  ketmo::RunParallel(chunks, [&](size_t i) {
    if (!ok || meter.Stopped()) return;
    const uint64_t first = i * recordsPerChunk;
    const uint64_t records = std::min(recordsPerChunk, count - first);
    unsigned chunkAttributes = 0;
    if (!ReadRecords(file, first, records, model, chunkAttributes)) ok = false;
    attributes.fetch_or(chunkAttributes, std::memory_order_relaxed);
    meter.Advance(records * kRecordBytes + (i == 0 ? kHeaderBytes : 0));
  });
  if (meter.Stopped()) {
    FreeMesh(model);
    return kReadCancelled;
  }
  if (!ok) return Fail(model);

  model.nodeCount = int32_t(3 * count);
  model.elementCount = int32_t(count);
  if (attributes != 0 || HeaderDeclaresColours(header)) report.passedOver |= kPassedColours;
  return 0;
}

}  // namespace

int ReadStlAscii(const char* path, MeshModel& model) {
  const ReadOnlyFile file(path);
  if (!file.IsOpen()) return file.FailureResult();
  ProgressMeter unobserved(nullptr, file.Size());
  MeshReadReport report;
  return ketmo::ReadWithinMemory(model, [&] { return ReadAscii(file, model, unobserved, report); });
}

int ReadStlBinary(const char* path, MeshModel& model) {
  const ReadOnlyFile file(path);
  if (!file.IsOpen()) return file.FailureResult();
  ProgressMeter unobserved(nullptr, file.Size());
  MeshReadReport report;
  return ketmo::ReadWithinMemory(model, [&] { return ReadBinary(file, model, unobserved, report); });
}

int ReadStl(const char* path, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  if (report) *report = MeshReadReport();
  const ReadOnlyFile file(path, observer);
  if (!file.IsOpen()) return file.FailureResult();
  return ReadStl(file, model, observer, report);
}

int ReadStl(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  // Two passes over the file either way: the text pass, then the text file's
  // second pass or the binary read.
  ProgressMeter meter(observer, 2 * file.Size());
  MeshReadReport outcome;
  const int result = ketmo::ReadWithinMemory(model, [&] {
    const int ascii = ReadAscii(file, model, meter, outcome);
    return ascii == 2 ? ReadBinary(file, model, meter, outcome) : ascii;
  });
  if (report) *report = result == 0 ? outcome : MeshReadReport();
  return result;
}
