#include "mesh/vrml_reader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "mesh/memory_guard.h"
#include "mesh/number_text.h"
#include "mesh/parallel_chunks.h"
#include "mesh/polygon_faces.h"
#include "mesh/read_observer.h"
#include "mesh/read_only_file.h"
#include "mesh/split_line.h"
#include "mesh/text_line_reader.h"

namespace {

using ketmo::TextLineReader;

constexpr size_t kVrmlPieceLimit = 1999;
constexpr int kVrmlSplitMaximum = 11;

// The walk over the lines has three states; as in the STL reader, the first pass
// summarises every chunk for each state it may be entered in, so that the second
// pass knows where each chunk's nodes and elements go and can run in parallel.
enum BlockState { kOutside = 0, kPointBlock = 1, kFaceBlock = 2 };
constexpr int kBlockStates = 3;

struct LineInfo {
  bool opensPoints;
  bool opensFaces;
  bool closes;
};

LineInfo Inspect(const char* text, size_t length) {
  LineInfo info{};
  info.opensPoints = ketmo::FirstTokenStartsWith(text, length, "point", 5);
  info.opensFaces = !info.opensPoints && ketmo::FirstTokenStartsWith(text, length, "coordindex", 10);
  info.closes = ketmo::FirstTokenStartsWith(text, length, "]", 1) || ketmo::FirstTokenStartsWith(text, length, "}", 1);
  return info;
}

bool GivesNode(int splitResult) { return splitResult >= 2; }

// The corners of a face line: three or four counted tokens as they stand (a
// -1 among them is an index like any other, and fails the read); of five or
// more, those before the first -1, the face's end (a line holds up to ten
// corners of a face). Fewer than three give no element.
int FaceCorners(int splitResult, const ketmo::TokenSpan* fields) {
  if (splitResult == 3 || splitResult == 4) return splitResult;
  if (splitResult < 5) return 0;
  int corners = 0;
  while (corners < splitResult && ketmo::ParseInt(fields[corners].text, fields[corners].length) != -1) ++corners;
  // Without its end among the tokens taken, the face may go on past them.
  if (corners == splitResult && splitResult >= kVrmlSplitMaximum) return 0;
  return corners < 3 ? 0 : corners;
}

struct Counts {
  int64_t blockLines[kBlockStates] = {0, 0, 0};  // lines inside point and face blocks
  int64_t nodes = 0;                             // point lines that give a node
  int64_t elements = 0;                          // elements of the face lines
  int64_t moreThanLines = 0;                     // elements beyond one per face line, of larger faces
};

// One line of the walk: what it adds, and the state after it. `corners` is
// the line's FaceCorners.
int Step(int state, const LineInfo& info, int splitResult, int corners, Counts& counts) {
  if (state == kOutside) {
    if (info.opensPoints) return kPointBlock;
    if (info.opensFaces) return kFaceBlock;
    return kOutside;
  }
  ++counts.blockLines[state];
  if (state == kPointBlock && GivesNode(splitResult)) ++counts.nodes;
  if (state == kFaceBlock) {
    const int64_t elements = ketmo::ElementsOfFace(corners);
    counts.elements += elements;
    if (elements > 1) counts.moreThanLines += elements - 1;
  }
  return info.closes ? kOutside : state;
}

struct ChunkSummary {
  int exitState[kBlockStates] = {kOutside, kPointBlock, kFaceBlock};
  Counts counts[kBlockStates];
  bool endedByMark = false;
  bool failed = false;
};

ChunkSummary SummarizeChunk(int fd, uint64_t fileSize, uint64_t begin, uint64_t stop) {
  ChunkSummary summary;
  TextLineReader reader(fd, kVrmlPieceLimit);
  reader.ExpectFileSize(fileSize);
  reader.SetRange(begin, stop);
  ketmo::TokenSpan fields[kTokenFields + 1];
  const char* text;
  size_t length;
  while (reader.Next(text, length)) {
    const LineInfo info = Inspect(text, length);
    int splitResult = -1, corners = 0;
    for (int s = 0; s < kBlockStates; ++s) {
      int& state = summary.exitState[s];
      if (state != kOutside && splitResult < 0) {
        splitResult = ketmo::SplitLineSpans(text, length, fields, kVrmlSplitMaximum);
        corners = FaceCorners(splitResult, fields);
      }
      state = Step(state, info, splitResult, corners, summary.counts[s]);
    }
  }
  summary.endedByMark = reader.EndedByMark();
  summary.failed = reader.Failed();
  return summary;
}

struct ChunkPlan {
  bool used = false;
  int entryState = kOutside;
  int64_t firstNode = 0;
  int64_t firstElement = 0;
  int exitState = kOutside;
  int64_t nodes = 0;
  int64_t elements = 0;
};

enum class StoreResult { kStored, kBadIndex, kChanged };

// A face of five or more corners, cut into triangles once every node is
// stored (the cut needs their positions; another chunk may hold them).
struct LargeFace {
  int64_t firstElement;
  int32_t count;
  int32_t corners[kVrmlSplitMaximum];
};

StoreResult StoreChunk(int fd, uint64_t fileSize, uint64_t begin, uint64_t stop, const ChunkPlan& plan,
                       int32_t nodeCount, MeshModel& model, std::vector<LargeFace>& largeFaces) {
  TextLineReader reader(fd, kVrmlPieceLimit);
  reader.ExpectFileSize(fileSize);
  reader.SetRange(begin, stop);
  ketmo::TokenSpan fields[kTokenFields + 1];
  int state = plan.entryState;
  int64_t node = plan.firstNode;
  int64_t element = plan.firstElement;
  const int64_t nodeEnd = plan.firstNode + plan.nodes;
  const int64_t elementEnd = plan.firstElement + plan.elements;
  bool badIndex = false;
  const char* text;
  size_t length;
  while (reader.Next(text, length)) {
    const LineInfo info = Inspect(text, length);
    if (state == kOutside) {
      state = info.opensPoints ? kPointBlock : info.opensFaces ? kFaceBlock : kOutside;
      continue;
    }
    const int r = ketmo::SplitLineSpans(text, length, fields, kVrmlSplitMaximum);
    if (state == kPointBlock && GivesNode(r)) {
      if (node >= nodeEnd) return StoreResult::kChanged;
      model.nodes[node++] = {ketmo::ParseDouble(fields[0].text, fields[0].length),
                             ketmo::ParseDouble(fields[1].text, fields[1].length),
                             ketmo::ParseDouble(fields[2].text, fields[2].length)};
    } else if (state == kFaceBlock && FaceCorners(r, fields) >= 3) {
      const int corners = FaceCorners(r, fields);
      const int64_t elements = ketmo::ElementsOfFace(corners);
      if (element + elements > elementEnd) return StoreResult::kChanged;
      int32_t indices[kVrmlSplitMaximum];
      for (int c = 0; c < corners; ++c) {
        indices[c] = ketmo::ParseInt(fields[c].text, fields[c].length);
        // An index outside the node array, the -1 terminator taken as a fourth
        // corner among them, would be followed by every user of the model.
        if (indices[c] < 0 || indices[c] >= nodeCount) badIndex = true;
      }
      if (corners <= 4) {
        MeshElement& stored = model.elements[element];
        stored.cornerCount = corners;
        for (int c = 0; c < corners; ++c) stored.indices[c] = indices[c];
      } else {
        LargeFace face{element, corners, {}};
        std::copy(indices, indices + corners, face.corners);
        largeFaces.push_back(face);
      }
      element += elements;
    }
    if (info.closes) state = kOutside;
  }
  if (reader.Failed() || state != plan.exitState || node != nodeEnd || element != elementEnd) {
    return StoreResult::kChanged;
  }
  return badIndex ? StoreResult::kBadIndex : StoreResult::kStored;
}

int Fail(MeshModel& model) {
  FreeMesh(model);
  return 1;
}

// Whether the file begins with the VRML 2.0 header, after an optional UTF-8
// byte-order mark: without it, text or bytes of any kind named .wrl would
// "read" as an empty mesh.
bool BeginsWithHeader(const ketmo::ReadOnlyFile& file) {
  static constexpr char kHeader[] = "#VRML V2.0";
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  constexpr size_t headerLength = sizeof kHeader - 1, markLength = sizeof kByteOrderMark - 1;
  char start[markLength + headerLength] = {};
  const size_t length = size_t(std::min<uint64_t>(file.Size(), sizeof start));
  if (!file.ReadAt(0, start, length)) return false;
  const size_t skip = length >= markLength && std::memcmp(start, kByteOrderMark, markLength) == 0 ? markLength : 0;
  return length - skip >= headerLength && std::memcmp(start + skip, kHeader, headerLength) == 0;
}

int ReadVrmlFile(const ketmo::ReadOnlyFile& file, MeshModel& model, ketmo::ProgressMeter& meter, VrmlFault& fault) {
  fault = VrmlFault::kNotVrml;
  if (!BeginsWithHeader(file)) return 1;
  fault = VrmlFault::kMalformed;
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
  int state = kOutside;
  Counts total;
  for (size_t i = 0; i < chunks; ++i) {
    const ChunkSummary& summary = summaries[i];
    if (summary.failed) return 1;
    const Counts& counts = summary.counts[state];
    plans[i] = {true, state, total.nodes, total.elements, summary.exitState[state], counts.nodes, counts.elements};
    for (int s = 0; s < kBlockStates; ++s) total.blockLines[s] += counts.blockLines[s];
    total.nodes += counts.nodes;
    total.elements += counts.elements;
    total.moreThanLines += counts.moreThanLines;
    state = summary.exitState[state];
    if (summary.endedByMark) break;
  }
  // The input ended inside a point or face block: its closing line is missing.
  if (state != kOutside) return 1;
  // Neither a point nor a coordIndex block: no IndexedFaceSet in a layout this
  // reader follows, so nothing to show.
  if (total.blockLines[kPointBlock] == 0 && total.blockLines[kFaceBlock] == 0) {
    fault = VrmlFault::kNoMesh;
    return 1;
  }
  // Room for every line of a block, and for the triangles of larger faces beyond one a line.
  const int64_t elementCapacity = total.blockLines[kFaceBlock] + total.moreThanLines;
  if (total.blockLines[kPointBlock] > INT32_MAX || elementCapacity > INT32_MAX) return 1;

  if (AllocateMesh(model, int32_t(total.blockLines[kPointBlock]), int32_t(elementCapacity)) != 0) {
    return Fail(model);
  }
  const int32_t nodeCount = int32_t(total.nodes);
  std::atomic<bool> ok{true};
  std::vector<std::vector<LargeFace>> largeFaces(chunks);
  ketmo::RunParallel(chunks, [&](size_t i) {
    if (!plans[i].used || !ok || meter.Stopped()) return;
    const StoreResult stored = StoreChunk(file.Descriptor(), file.Size(), starts[i], starts[i + 1], plans[i],
                                          nodeCount, model, largeFaces[i]);
    if (stored != StoreResult::kStored) ok = false;
    meter.Advance(ketmo::ChunkBytes(starts, i, file.Size()));
  });
  if (meter.Stopped()) {
    FreeMesh(model);
    return kReadCancelled;
  }
  if (!ok) return Fail(model);
  for (const std::vector<LargeFace>& faces : largeFaces) {
    for (const LargeFace& face : faces) {
      ketmo::WriteFaceElements(model.nodes, face.corners, face.count, model.elements + face.firstElement);
    }
  }

  model.nodeCount = nodeCount;
  model.elementCount = int32_t(total.elements);
  fault = VrmlFault::kNone;
  return 0;
}

}  // namespace

int ReadVrml(const char* path, MeshModel& model, ReadObserver* observer, VrmlFault* fault) {
  VrmlFault found = VrmlFault::kMalformed;
  if (!fault) fault = &found;
  *fault = VrmlFault::kMalformed;
  const ketmo::ReadOnlyFile file(path, observer);
  if (!file.IsOpen()) return file.FailureResult();
  return ReadVrml(file, model, observer, fault);
}

int ReadVrml(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, VrmlFault* fault) {
  VrmlFault found = VrmlFault::kMalformed;
  if (!fault) fault = &found;
  *fault = VrmlFault::kMalformed;
  ketmo::ProgressMeter meter(observer, 2 * file.Size());  // two passes over the file
  return ketmo::ReadWithinMemory(model, [&] { return ReadVrmlFile(file, model, meter, *fault); });
}
