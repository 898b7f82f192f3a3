#include "mesh/obj_reader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "mesh/face_slots.h"
#include "mesh/memory_guard.h"
#include "mesh/number_text.h"
#include "mesh/parallel_chunks.h"
#include "mesh/read_only_file.h"
#include "mesh/text_line_reader.h"

namespace {

using ketmo::ProgressMeter;
using ketmo::ReadOnlyFile;
using ketmo::TextLineReader;

// Lines up to this length arrive in one piece and are read in place; longer
// ones, and lines joined by a backslash, are put together in a buffer.
constexpr size_t kObjPieceLimit = 4095;

enum class Kind { kOther, kVertex, kFace };

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The statement a line holds, from its first word: only `v` and `f` are read.
Kind KindOf(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  if (i == length || (text[i] != 'v' && text[i] != 'f')) return Kind::kOther;
  if (i + 1 < length && !IsBlank(text[i + 1]) && text[i + 1] != '#') return Kind::kOther;
  return text[i] == 'v' ? Kind::kVertex : Kind::kFace;
}

// What a statement that gives no mesh holds, as MeshReadReport::passedOver
// names it: texture coordinates, normals, materials, groups and objects.
uint32_t PassedOverBy(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && IsBlank(text[i])) ++i;
  size_t end = i;
  while (end < length && !IsBlank(text[end]) && text[end] != '#') ++end;
  const std::string_view keyword(text + i, end - i);
  if (keyword == "vt") return kPassedTextureCoordinates;
  if (keyword == "vn") return kPassedNormals;
  if (keyword == "usemtl" || keyword == "mtllib") return kPassedMaterials;
  if (keyword == "g" || keyword == "o") return kPassedNames;
  return 0;
}

// The words of a statement after its keyword, up to a comment.
class Words {
 public:
  Words(const char* text, size_t length) : m_at(text), m_end(text + length) {
    Skip();
    while (m_at < m_end && !IsBlank(*m_at)) ++m_at;  // the keyword
  }
  bool Next(const char*& word, size_t& length) {
    Skip();
    if (m_at == m_end || *m_at == '#') return false;
    word = m_at;
    while (m_at < m_end && !IsBlank(*m_at) && *m_at != '#') ++m_at;
    length = size_t(m_at - word);
    return true;
  }
  // The next word as a face corner, in one scan where it starts with plain
  // digits: their value and length. kOther leaves the reading of the word to
  // the caller.
  enum class Corner { kNone, kDigits, kOther };
  Corner NextCorner(const char*& word, size_t& length, int64_t& digits, size_t& digitsLength) {
    Skip();
    if (m_at == m_end || *m_at == '#') return Corner::kNone;
    word = m_at;
    // Twelve digits stay below any saturation of a vertex index.
    const char* const limit = m_end - m_at > 12 ? m_at + 12 : m_end;
    const char* p = m_at;
    int64_t value = 0;
    for (unsigned digit; p < limit && (digit = unsigned(*p) - '0') <= 9; ++p) value = value * 10 + digit;
    if (p > word && (p == m_end || IsBlank(*p) || *p == '#' || *p == '/')) {
      digits = value;
      digitsLength = size_t(p - word);
      while (p < m_end && !IsBlank(*p) && *p != '#') ++p;  // the rest of the corner: "/vt/vn"
      m_at = p;
      length = size_t(p - word);
      return Corner::kDigits;
    }
    Next(word, length);
    return Corner::kOther;
  }
  // The next word as a number, mostly in one scan: kNumber with its value as
  // ParseDouble reads it, kNotNumber (with `word` and `length` set) when the
  // word is not wholly a number.
  enum class Number { kNone, kNotNumber, kNumber };
  Number NextNumber(double& value, const char*& word, size_t& length) {
    Skip();
    if (m_at == m_end || *m_at == '#') return Number::kNone;
    const char* after = ketmo::ParsePlainDouble(m_at, m_end, value);
    if (after && (after == m_end || IsBlank(*after) || *after == '#')) {
      m_at = after;
      return Number::kNumber;
    }
    Next(word, length);
    if (!ketmo::IsNumberText(word, length)) return Number::kNotNumber;
    value = ketmo::ParseDouble(word, length);
    return Number::kNumber;
  }

 private:
  void Skip() {
    while (m_at < m_end && IsBlank(*m_at)) ++m_at;
  }
  const char* m_at;
  const char* m_end;
};

struct Statement {
  Kind kind;
  const char* text;
  size_t length;
  uint64_t line;  // of its first line, counted from 0 at the start of the range
};

// The `v` and `f` statements of the lines that start in a range of the file.
// A statement whose lines a backslash joins belongs to the range its first
// line starts in: that range reads on past its stop to the statement's end,
// and the range after it skips the joined lines it begins with.
class StatementReader {
 public:
  StatementReader(const ReadOnlyFile& file, uint64_t begin, uint64_t stop) : m_reader(file.Descriptor(), kObjPieceLimit) {
    m_reader.ExpectFileSize(file.Size());
    m_reader.SetRange(begin, stop);
    bool continues = false;
    if (!PreviousLineEndsWithBackslash(file, m_reader.FirstLineOffset(), continues)) {
      m_failed = true;
    } else if (continues) {
      SkipJoinedLines();
    }
  }

  bool Next(Statement& statement) {
    const char* text;
    size_t length;
    while (!m_beyondStop && m_reader.Next(text, length)) {
      statement.line = m_lines++;
      if (length < kObjPieceLimit && (length == 0 || text[length - 1] != '\\')) {
        statement.kind = KindOf(text, length);
        if (statement.kind == Kind::kOther) {
          m_passedOver |= PassedOverBy(text, length);
          continue;
        }
        statement.text = text;
        statement.length = length;
        return true;
      }
      if (Join(text, length, statement)) return true;
    }
    return false;
  }

  uint64_t LinesInRange() const { return m_beyondStop ? m_linesAtStop : m_lines; }
  // PassedOver flags of the statements skipped so far.
  uint32_t PassedOver() const { return m_passedOver; }
  bool Failed() const { return m_failed || m_reader.Failed(); }
  bool EndedByMark() const { return m_reader.EndedByMark(); }

 private:
  static bool PreviousLineEndsWithBackslash(const ReadOnlyFile& file, uint64_t lineStart, bool& continues) {
    continues = false;
    if (lineStart < 2) return true;
    // The line feed that ends the previous line stands right before this one;
    // a carriage return before that line feed is not part of the line.
    char before[2] = {'\n', '\n'};
    const size_t count = lineStart >= 3 ? 2 : 1;
    if (!file.ReadAt(lineStart - 1 - count, before + 2 - count, count)) return false;
    continues = before[1] == '\\' || (before[1] == '\r' && before[0] == '\\');
    return true;
  }

  // The next piece of text; at the stop of the range only when `pastStop`.
  bool Piece(const char*& text, size_t& length, bool pastStop) {
    if (m_reader.Next(text, length)) return true;
    if (!pastStop || m_beyondStop) return false;
    m_beyondStop = true;
    m_linesAtStop = m_lines;
    m_reader.ReadBeyondStop();
    return m_reader.Next(text, length);
  }

  // Skips the lines that continue a statement of the range before.
  void SkipJoinedLines() {
    const char* text;
    size_t length;
    char last = '\0';
    while (m_reader.Next(text, length)) {
      if (length > 0) last = text[length - 1];
      if (length == kObjPieceLimit) continue;  // the line goes on in the next piece
      ++m_lines;
      if (last != '\\') return;
      last = '\0';
    }
  }

  // Puts together a statement that takes more than one piece, from its first
  // piece on; false when it is not one to read. Only the start of a skipped
  // statement is kept, so a long comment takes no memory.
  bool Join(const char* text, size_t length, Statement& statement) {
    enum { kUndecided, kKeep, kSkip } decision = kUndecided;
    m_joined.clear();
    char last = '\0';
    for (;;) {
      const bool endsLine = length < kObjPieceLimit;
      if (length > 0) last = text[length - 1];
      if (decision != kSkip) m_joined.append(text, length);
      const bool continued = endsLine && last == '\\';
      if (continued && decision != kSkip && !m_joined.empty()) m_joined.back() = ' ';
      if (decision == kUndecided) {
        // Blanks before the keyword tell nothing; the keyword is known once a
        // character follows it that does not end its line.
        if (std::all_of(m_joined.begin(), m_joined.end(), IsBlank)) m_joined.clear();
        const size_t start = m_joined.find_first_not_of(" \t\r\v\f");
        if (start != std::string::npos && m_joined.size() - start >= 3) {
          decision = KindOf(m_joined.data(), m_joined.size()) == Kind::kOther ? kSkip : kKeep;
        }
        if (decision == kSkip) {
          m_passedOver |= PassedOverBy(m_joined.data(), m_joined.size());
          m_joined.clear();
        }
      }
      const bool more = endsLine ? continued && Piece(text, length, true) : Piece(text, length, true);
      if (!more) break;
      if (endsLine) {
        ++m_lines;
        last = '\0';
      }
    }
    if (decision == kSkip) return false;
    statement.kind = KindOf(m_joined.data(), m_joined.size());
    statement.text = m_joined.data();
    statement.length = m_joined.size();
    if (statement.kind == Kind::kOther) m_passedOver |= PassedOverBy(m_joined.data(), m_joined.size());
    return statement.kind != Kind::kOther;
  }

  TextLineReader m_reader;
  std::string m_joined;
  uint64_t m_lines = 0;  // lines begun so far
  uint64_t m_linesAtStop = 0;
  uint32_t m_passedOver = 0;
  bool m_beyondStop = false;
  bool m_failed = false;
};

// --- first pass: counts ---------------------------------------------------

struct ChunkSummary {
  uint64_t lines = 0;
  int64_t vertices = 0;
  int64_t faces = 0;
  uint32_t passedOver = 0;
  bool endedByMark = false;
  bool failed = false;
};

ChunkSummary SummarizeChunk(const ReadOnlyFile& file, uint64_t begin, uint64_t stop) {
  ChunkSummary summary;
  StatementReader reader(file, begin, stop);
  Statement statement;
  while (reader.Next(statement)) {
    if (statement.kind == Kind::kVertex) {
      ++summary.vertices;
    } else {
      ++summary.faces;
    }
  }
  summary.lines = reader.LinesInRange();
  summary.passedOver = reader.PassedOver();
  summary.endedByMark = reader.EndedByMark();
  summary.failed = reader.Failed();
  return summary;
}

struct ChunkPlan {
  bool used = false;
  uint64_t firstLine = 0;  // counted from 1
  int64_t firstVertex = 0;
  int64_t firstFace = 0;
  int64_t vertices = 0;
  int64_t faces = 0;
};

// --- second pass: storage --------------------------------------------------

// A word of the file as a problem quotes it: short, and printable.
std::string Quote(const char* text, size_t length) {
  std::string quoted(text, std::min<size_t>(length, 24));
  for (char& c : quoted) {
    if (c < ' ' || c > '~') c = '?';
  }
  return length > 24 ? quoted + "..." : quoted;
}

std::string AtLine(uint64_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The vertex index at the start of a corner (before any '/'): an optional sign
// and digits; false when there is none. Large values stay large without overflow.
bool ParseVertexIndex(const char* word, size_t length, int64_t& index, size_t& indexLength) {
  constexpr int64_t kLarge = int64_t{1} << 40;  // beyond any vertex count
  const bool negative = word[0] == '-';
  const size_t firstDigit = negative || word[0] == '+' ? 1 : 0;
  int64_t value = 0;
  size_t i = firstDigit;
  for (; i < length && word[i] != '/'; ++i) {
    const unsigned digit = unsigned(word[i]) - '0';
    if (digit > 9) return false;
    if (value < kLarge) value = value * 10 + digit;
  }
  indexLength = i;
  if (i == firstDigit) return false;
  index = negative ? -value : value;
  return true;
}

// The texture and normal indices after a corner's vertex index ("/vt",
// "/vt/vn", "//vn"): each empty or an integer, as the vertex index is; the
// first that is not, else an empty view.
std::string_view BadOtherIndex(const char* p, const char* end) {
  while (p < end) {
    const char* part = ++p;  // past the '/'
    while (p < end && *p != '/') ++p;
    if (p > part && !ketmo::IsDecimalInteger(part, size_t(p - part))) return {part, size_t(p - part)};
  }
  return {};
}

class ChunkStorer {
 public:
  ChunkStorer(const ChunkPlan& plan, int64_t totalVertices, MeshModel& model, ketmo::FaceSlots& faces, size_t chunk,
              std::string& problem)
      : m_plan(plan), m_totalVertices(totalVertices), m_model(model), m_faces(faces), m_chunk(chunk),
        m_problem(problem) {}

  // False when the chunk holds a problem (then in `problem`) or no longer
  // reads as in the first pass.
  bool Store(const ReadOnlyFile& file, uint64_t begin, uint64_t stop) {
    StatementReader reader(file, begin, stop);
    Statement statement;
    while (reader.Next(statement)) {
      const uint64_t line = m_plan.firstLine + statement.line;
      const bool stored = statement.kind == Kind::kVertex ? StoreVertex(statement, line) : StoreFace(statement, line);
      if (!stored) return false;
    }
    if (reader.Failed() || m_vertex != m_plan.vertices || m_face != m_plan.faces) return Changed();
    return true;
  }

 private:
  bool Changed() {
    m_problem = "the file changed while it was read";
    return false;
  }

  bool StoreVertex(const Statement& statement, uint64_t line) {
    if (m_vertex >= m_plan.vertices) return Changed();
    Words words(statement.text, statement.length);
    double xyz[3];
    for (double& value : xyz) {
      const char* word = nullptr;
      size_t length = 0;
      const Words::Number number = words.NextNumber(value, word, length);
      if (number == Words::Number::kNone) {
        m_problem = AtLine(line, "a vertex needs three coordinates");
        return false;
      }
      if (number == Words::Number::kNotNumber) {
        m_problem = AtLine(line, ketmo::QuotedValue({word, length}) + " is not a number");
        return false;
      }
    }
    m_model.nodes[m_plan.firstVertex + m_vertex++] = {xyz[0], xyz[1], xyz[2]};
    return true;
  }

  bool StoreFace(const Statement& statement, uint64_t line) {
    m_corners.clear();
    Words words(statement.text, statement.length);
    const char* word = nullptr;
    size_t length = 0;
    int64_t index = 0;
    size_t indexLength = 0;
    for (;;) {
      const Words::Corner corner = words.NextCorner(word, length, index, indexLength);
      if (corner == Words::Corner::kNone) break;
      if (corner == Words::Corner::kOther && !ParseVertexIndex(word, length, index, indexLength)) {
        m_problem = AtLine(line, "face corner \"" + Quote(word, length) + "\" has no vertex index");
        return false;
      }
      const std::string_view other = BadOtherIndex(word + indexLength, word + length);
      if (!other.empty()) {
        m_problem = AtLine(line, "face corner \"" + Quote(word, length) + "\": " + ketmo::NotAnInteger(other));
        return false;
      }
      int32_t node;
      if (!ResolveIndex(word, index, indexLength, line, node)) return false;
      m_corners.push_back(node);
    }
    if (m_face >= m_plan.faces) return Changed();
    m_faces.Put(m_chunk, m_plan.firstFace + m_face++, m_corners.data(), m_corners.size(), m_model);
    return true;
  }

  // The node of a corner's vertex index, the first `indexLength` characters of `word`.
  bool ResolveIndex(const char* word, int64_t index, size_t indexLength, uint64_t line, int32_t& node) {
    if (index == 0) {
      m_problem = AtLine(line, "face index 0");
      return false;
    }
    if (index > 0) {
      if (index > m_totalVertices) {
        m_problem = AtLine(line, "face index " + Quote(word, indexLength) + " beyond the " +
                                     std::to_string(m_totalVertices) + " vertices of the file");
        return false;
      }
      node = int32_t(index - 1);
      return true;
    }
    const int64_t definedBefore = m_plan.firstVertex + m_vertex;
    if (-index > definedBefore) {
      m_problem = AtLine(line, "face index " + Quote(word, indexLength) + " beyond the " +
                                   std::to_string(definedBefore) + " vertices defined by then");
      return false;
    }
    node = int32_t(definedBefore + index);
    return true;
  }

  const ChunkPlan& m_plan;
  int64_t m_totalVertices;
  MeshModel& m_model;
  ketmo::FaceSlots& m_faces;
  size_t m_chunk;
  std::string& m_problem;  // the chunk's first, with its line
  int64_t m_vertex = 0;  // vertices of the chunk stored so far
  int64_t m_face = 0;    // faces of the chunk stored so far
  std::vector<int32_t> m_corners;
};

int Fail(MeshModel& model, MeshReadReport& report, const std::string& problem) {
  FreeMesh(model);
  report.problem = problem;
  return 1;
}

int ReadObjFile(const ReadOnlyFile& file, MeshModel& model, ProgressMeter& meter, MeshReadReport& report) {
  // First pass: count lines, vertices and faces, chunk by chunk.
  const std::vector<uint64_t> starts = ketmo::ChunkStarts(file.Size(), ketmo::TextChunkBytes());
  const size_t chunks = starts.size() - 1;
  std::vector<ChunkSummary> summaries(chunks);
  ketmo::RunParallel(chunks, [&](size_t i) {
    if (meter.Stopped()) return;
    summaries[i] = SummarizeChunk(file, starts[i], starts[i + 1]);
    meter.Advance(ketmo::ChunkBytes(starts, i, file.Size()));
  });
  if (meter.Stopped()) return kReadCancelled;

  // Chaining the counts gives every chunk its first line, vertex and face.
  std::vector<ChunkPlan> plans(chunks);
  uint64_t lines = 0;
  int64_t vertices = 0, faces = 0;
  uint32_t passedOver = 0;
  for (size_t i = 0; i < chunks; ++i) {
    const ChunkSummary& summary = summaries[i];
    if (summary.failed) return Fail(model, report, "the file could not be read to its end");
    plans[i] = {true, lines + 1, vertices, faces, summary.vertices, summary.faces};
    lines += summary.lines;
    vertices += summary.vertices;
    faces += summary.faces;
    passedOver |= summary.passedOver;
    if (summary.endedByMark) break;  // a Ctrl-Z ends the input
  }
  if (vertices == 0) return Fail(model, report, "no vertices");
  if (vertices > INT32_MAX) return Fail(model, report, "more than 2147483647 vertices");
  ketmo::FaceSlots slots(faces, chunks);
  if (AllocateMesh(model, int32_t(vertices), slots.Slots()) != 0) {
    FreeMesh(model);
    return 1;
  }

  // Second pass: store every chunk's nodes and elements in place; faces that
  // do not take one element each wait until every node is there.
  std::vector<std::string> problems(chunks);
  std::atomic<bool> ok{true};
  ketmo::RunParallel(chunks, [&](size_t i) {
    if (!plans[i].used || meter.Stopped()) return;
    if (!ChunkStorer(plans[i], vertices, model, slots, i, problems[i]).Store(file, starts[i], starts[i + 1])) {
      ok = false;
    }
    meter.Advance(ketmo::ChunkBytes(starts, i, file.Size()));
  });
  if (meter.Stopped()) {
    FreeMesh(model);
    return kReadCancelled;
  }
  if (!ok) {
    // The first problem in the file is the first one of the earliest chunk.
    for (const std::string& problem : problems) {
      if (!problem.empty()) return Fail(model, report, problem);
    }
    return Fail(model, report, "the file changed while it was read");
  }
  const int64_t elements = slots.ElementCount();
  if (elements > INT32_MAX) return Fail(model, report, "more than 2147483647 elements");
  if (!slots.Place(model)) {
    FreeMesh(model);
    return 1;
  }
  report.skippedFaces = slots.Skipped();
  report.passedOver = passedOver;

  model.nodeCount = int32_t(vertices);
  model.elementCount = int32_t(elements);
  return 0;
}

}  // namespace

int ReadObj(const char* path, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  MeshReadReport unreported;
  if (!report) report = &unreported;
  *report = MeshReadReport();
  const ReadOnlyFile file(path, observer);
  if (!file.IsOpen()) return file.FailureResult();
  return ReadObj(file, model, observer, report);
}

int ReadObj(const ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  MeshReadReport unreported;
  if (!report) report = &unreported;
  *report = MeshReadReport();
  ProgressMeter meter(observer, 2 * file.Size());  // two passes over the file
  const int result = ketmo::ReadWithinMemory(model, [&] { return ReadObjFile(file, model, meter, *report); });
  if (result != 0) {
    report->skippedFaces = 0;
    report->passedOver = 0;
  }
  return result;
}
