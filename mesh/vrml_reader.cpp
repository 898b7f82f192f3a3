#include "mesh/vrml_reader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>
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

bool IsTerminator(const char* text, size_t length) { return ketmo::ParseInt(text, length) == -1; }

// Gives each token of the line that a separator follows, as SplitLine counts
// them but without its limit, to take(text, length) until it returns false.
template <typename Take>
void ForEachCountedToken(const char* line, size_t length, Take take) {
  const char* end = line + length;
  const char* p = line;
  for (;;) {
    while (p < end && ketmo::IsTokenSeparator(*p)) ++p;
    const char* start = p;
    while (p < end && *p != '\0' && !ketmo::IsTokenSeparator(*p)) ++p;
    // The last token, which runs to the end of the line, is not counted.
    if (p == start || p == end || *p == '\0') return;
    if (!take(start, std::min<size_t>(size_t(p - start), kTokenFieldSize - 1))) return;
  }
}

// The corners of a face line: three or four counted tokens as they stand (a
// -1 among them is an index like any other, and fails the read); of five or
// more, those before the first -1, the face's end, however many that is.
// Fewer than three give no element. `fields` are the line's first tokens as
// SplitLine cuts them with the reader's maximum.
int64_t FaceCorners(int splitResult, const ketmo::TokenSpan* fields, const char* line, size_t length) {
  if (splitResult == 3 || splitResult == 4) return splitResult;
  if (splitResult < 5) return 0;
  int corners = 0;
  while (corners < splitResult && !IsTerminator(fields[corners].text, fields[corners].length)) ++corners;
  if (corners < kVrmlSplitMaximum) return corners < 3 ? 0 : corners;
  // The face goes on past the tokens the split took: the whole line tells.
  int64_t all = 0;
  ForEachCountedToken(line, length, [&](const char* text, size_t size) {
    if (IsTerminator(text, size)) return false;
    ++all;
    return true;
  });
  return all;
}

// A line of a face block that gives no element, though it holds an index
// (its first token begins as a number does): a face of fewer than three
// corners, skipped. The closing line and a comment are no faces.
bool IsSkippedFace(const LineInfo& info, int64_t corners, const ketmo::TokenSpan& first) {
  if (corners >= 3 || info.closes || first.length == 0) return false;
  const char c = first.text[0];
  return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

struct Counts {
  int64_t blockLines[kBlockStates] = {0, 0, 0};  // lines inside point and face blocks
  int64_t nodes = 0;                             // point lines that give a node
  int64_t elements = 0;                          // elements of the face lines
  int64_t moreThanLines = 0;                     // elements beyond one per face line, of larger faces
  int64_t skippedFaces = 0;                      // face lines of fewer than three corners
};

// One line of the walk: what it adds, and the state after it. `corners` is
// the line's FaceCorners, `first` its first token.
int Step(int state, const LineInfo& info, int splitResult, int64_t corners, const ketmo::TokenSpan& first,
         Counts& counts) {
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
    counts.skippedFaces += IsSkippedFace(info, corners, first);
  }
  return info.closes ? kOutside : state;
}

// A line as the walk takes it: outside face blocks, a line longer than a
// piece is read piece by piece, each piece a line of its own, as a fixed line
// buffer delivers it; a line that starts inside a face block is one face
// however long it is, so its pieces are put together.
class VrmlLines {
 public:
  VrmlLines(int fd, uint64_t fileSize, uint64_t begin, uint64_t stop) : m_reader(fd, kVrmlPieceLimit) {
    m_reader.ExpectFileSize(fileSize);
    m_reader.SetRange(begin, stop);
  }

  // The next line, whole when `whole`, it starts here and it is longer than
  // a piece; else the next piece. Valid until the next call.
  bool Next(const char*& text, size_t& length, bool whole) {
    const bool lineStart = !m_midLine;
    m_pieces = 1;
    if (!m_reader.Next(text, length)) return false;
    m_midLine = length == kVrmlPieceLimit;
    if (!whole || !lineStart || !m_midLine) return true;
    m_midLine = false;
    m_joined.assign(text, length);
    const char* piece;
    size_t pieceLength;
    do {
      if (!m_reader.Next(piece, pieceLength)) break;
      m_joined.append(piece, pieceLength);
      ++m_pieces;
    } while (pieceLength == kVrmlPieceLimit);
    text = m_joined.data();
    length = m_joined.size();
    return true;
  }
  // Whether the last line was put together from several pieces.
  bool Joined() const { return m_pieces > 1; }
  // The pieces of the last line, in order, to take(text, length).
  template <typename Take>
  void ForEachPiece(const char* text, size_t length, Take take) const {
    for (size_t i = 0; i < m_pieces; ++i) {
      const size_t offset = std::min(length, i * kVrmlPieceLimit);
      take(text + offset, std::min(kVrmlPieceLimit, length - offset));
    }
  }

  bool Failed() const { return m_reader.Failed(); }
  bool EndedByMark() const { return m_reader.EndedByMark(); }

 private:
  TextLineReader m_reader;
  std::string m_joined;
  size_t m_pieces = 1;
  bool m_midLine = false;  // the last piece was not its line's last
};

// One line or piece of a walk on its own.
int StepLine(int state, const char* text, size_t length, Counts& counts) {
  ketmo::TokenSpan fields[kTokenFields + 1];
  const LineInfo info = Inspect(text, length);
  int splitResult = -1;
  int64_t corners = 0;
  if (state != kOutside) {
    splitResult = ketmo::SplitLineSpans(text, length, fields, kVrmlSplitMaximum);
    if (state == kFaceBlock) corners = FaceCorners(splitResult, fields, text, length);
  }
  return Step(state, info, splitResult, corners, fields[0], counts);
}

struct ChunkSummary {
  int exitState[kBlockStates] = {kOutside, kPointBlock, kFaceBlock};
  Counts counts[kBlockStates];
  bool endedByMark = false;
  bool failed = false;
};

ChunkSummary SummarizeChunk(int fd, uint64_t fileSize, uint64_t begin, uint64_t stop) {
  ChunkSummary summary;
  VrmlLines lines(fd, fileSize, begin, stop);
  ketmo::TokenSpan fields[kTokenFields + 1];
  const char* text;
  size_t length;
  int* const states = summary.exitState;
  auto inFaces = [&] { return states[0] == kFaceBlock || states[1] == kFaceBlock || states[2] == kFaceBlock; };
  while (lines.Next(text, length, inFaces())) {
    if (lines.Joined()) {
      // A long face line: each walk takes it as its own state reads it.
      for (int s = 0; s < kBlockStates; ++s) {
        int& state = states[s];
        if (state == kFaceBlock) {
          state = StepLine(state, text, length, summary.counts[s]);
        } else {
          lines.ForEachPiece(text, length, [&](const char* piece, size_t size) {
            state = StepLine(state, piece, size, summary.counts[s]);
          });
        }
      }
      continue;
    }
    // Most lines: inspected and split once for the walks that need it.
    const LineInfo info = Inspect(text, length);
    int splitResult = -1;
    int64_t corners = -1;
    for (int s = 0; s < kBlockStates; ++s) {
      int& state = states[s];
      if (state != kOutside && splitResult < 0) splitResult = ketmo::SplitLineSpans(text, length, fields, kVrmlSplitMaximum);
      if (state == kFaceBlock && corners < 0) corners = FaceCorners(splitResult, fields, text, length);
      state = Step(state, info, splitResult, corners, fields[0], summary.counts[s]);
    }
  }
  summary.endedByMark = lines.EndedByMark();
  summary.failed = lines.Failed();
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

// The faces of five or more corners of a chunk, cut into triangles once every
// node is stored (the cut needs their positions; another chunk may hold them).
struct LargeFaces {
  struct Face {
    int64_t firstElement;
    size_t firstCorner;
    int64_t count;
  };
  std::vector<Face> faces;
  std::vector<int32_t> corners;
};

class ChunkStorer {
 public:
  ChunkStorer(const ChunkPlan& plan, int32_t nodeCount, MeshModel& model, LargeFaces& largeFaces)
      : m_plan(plan), m_nodeCount(nodeCount), m_model(model), m_largeFaces(largeFaces), m_state(plan.entryState),
        m_node(plan.firstNode), m_element(plan.firstElement) {}

  StoreResult Store(int fd, uint64_t fileSize, uint64_t begin, uint64_t stop) {
    VrmlLines lines(fd, fileSize, begin, stop);
    const char* text;
    size_t length;
    while (lines.Next(text, length, m_state == kFaceBlock)) {
      if (lines.Joined() && m_state != kFaceBlock) {
        lines.ForEachPiece(text, length, [&](const char* piece, size_t size) { TakeLine(piece, size); });
      } else {
        TakeLine(text, length);
      }
      if (m_changed) return StoreResult::kChanged;
    }
    if (lines.Failed() || m_state != m_plan.exitState || m_node != m_plan.firstNode + m_plan.nodes ||
        m_element != m_plan.firstElement + m_plan.elements) {
      return StoreResult::kChanged;
    }
    return m_badIndex ? StoreResult::kBadIndex : StoreResult::kStored;
  }

 private:
  void TakeLine(const char* text, size_t length) {
    const LineInfo info = Inspect(text, length);
    if (m_state == kOutside) {
      m_state = info.opensPoints ? kPointBlock : info.opensFaces ? kFaceBlock : kOutside;
      return;
    }
    const int r = ketmo::SplitLineSpans(text, length, m_fields, kVrmlSplitMaximum);
    if (m_state == kPointBlock && GivesNode(r)) {
      if (m_node >= m_plan.firstNode + m_plan.nodes) {
        m_changed = true;
        return;
      }
      m_model.nodes[m_node++] = {ketmo::ParseDouble(m_fields[0].text, m_fields[0].length),
                                 ketmo::ParseDouble(m_fields[1].text, m_fields[1].length),
                                 ketmo::ParseDouble(m_fields[2].text, m_fields[2].length)};
    } else if (m_state == kFaceBlock) {
      const int64_t corners = FaceCorners(r, m_fields, text, length);
      if (corners >= 3) StoreFace(corners, text, length);
    }
    if (info.closes) m_state = kOutside;
  }

  void StoreFace(int64_t corners, const char* text, size_t length) {
    const int64_t elements = ketmo::ElementsOfFace(corners);
    if (m_element + elements > m_plan.firstElement + m_plan.elements) {
      m_changed = true;
      return;
    }
    if (corners <= 4) {
      MeshElement& stored = m_model.elements[m_element];
      stored.cornerCount = int32_t(corners);
      for (int c = 0; c < corners; ++c) stored.indices[c] = Index(m_fields[c].text, m_fields[c].length);
    } else {
      m_largeFaces.faces.push_back({m_element, m_largeFaces.corners.size(), corners});
      int64_t taken = 0;
      ForEachCountedToken(text, length, [&](const char* token, size_t size) {
        m_largeFaces.corners.push_back(Index(token, size));
        return ++taken < corners;
      });
      if (taken != corners) m_changed = true;
    }
    m_element += elements;
  }

  // An index outside the node array, the -1 terminator taken as a fourth
  // corner among them, would be followed by every user of the model.
  int32_t Index(const char* text, size_t length) {
    const int32_t index = ketmo::ParseInt(text, length);
    if (index < 0 || index >= m_nodeCount) m_badIndex = true;
    return index;
  }

  const ChunkPlan& m_plan;
  int32_t m_nodeCount;
  MeshModel& m_model;
  LargeFaces& m_largeFaces;
  ketmo::TokenSpan m_fields[kTokenFields + 1];
  int m_state;
  int64_t m_node;
  int64_t m_element;
  bool m_badIndex = false;
  bool m_changed = false;
};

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

int ReadVrmlFile(const ketmo::ReadOnlyFile& file, MeshModel& model, ketmo::ProgressMeter& meter, VrmlFault& fault,
                 int64_t& skippedFaces) {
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
    total.skippedFaces += counts.skippedFaces;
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
  std::vector<LargeFaces> largeFaces(chunks);
  ketmo::RunParallel(chunks, [&](size_t i) {
    if (!plans[i].used || !ok || meter.Stopped()) return;
    const StoreResult stored = ChunkStorer(plans[i], nodeCount, model, largeFaces[i])
                                   .Store(file.Descriptor(), file.Size(), starts[i], starts[i + 1]);
    if (stored != StoreResult::kStored) ok = false;
    meter.Advance(ketmo::ChunkBytes(starts, i, file.Size()));
  });
  if (meter.Stopped()) {
    FreeMesh(model);
    return kReadCancelled;
  }
  if (!ok) return Fail(model);
  for (const LargeFaces& chunk : largeFaces) {
    for (const LargeFaces::Face& face : chunk.faces) {
      // The room counted for the face bounds its corners to the element array's.
      if (face.count > INT32_MAX) return Fail(model);
      ketmo::WriteFaceElements(model.nodes, chunk.corners.data() + face.firstCorner, int32_t(face.count),
                               model.elements + face.firstElement);
    }
  }

  model.nodeCount = nodeCount;
  model.elementCount = int32_t(total.elements);
  skippedFaces = total.skippedFaces;
  fault = VrmlFault::kNone;
  return 0;
}

}  // namespace

int ReadVrml(const char* path, MeshModel& model, ReadObserver* observer, VrmlFault* fault, int64_t* skippedFaces) {
  VrmlFault found = VrmlFault::kMalformed;
  if (!fault) fault = &found;
  *fault = VrmlFault::kMalformed;
  if (skippedFaces) *skippedFaces = 0;
  const ketmo::ReadOnlyFile file(path, observer);
  if (!file.IsOpen()) return file.FailureResult();
  return ReadVrml(file, model, observer, fault, skippedFaces);
}

int ReadVrml(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, VrmlFault* fault,
             int64_t* skippedFaces) {
  VrmlFault found = VrmlFault::kMalformed;
  if (!fault) fault = &found;
  *fault = VrmlFault::kMalformed;
  int64_t skipped = 0;
  ketmo::ProgressMeter meter(observer, 2 * file.Size());  // two passes over the file
  const int result = ketmo::ReadWithinMemory(model, [&] { return ReadVrmlFile(file, model, meter, *fault, skipped); });
  if (skippedFaces) *skippedFaces = result == 0 ? skipped : 0;
  return result;
}
