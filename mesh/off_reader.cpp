/*
 * Reads a text OFF file into a mesh in stages, each relying on the one before. The keyword and the
 * two counts are taken first, line by line, and give the byte where the body starts. The counts
 * are then held against the size of the body, offered to the observer, and compared with the
 * records really there. Only after that does ReadTextMesh build the mesh, with OffSyntax to parse
 * the text of a single vertex or face. A header or count that does not fit ends the read with its
 * reason in the report.
 */
#include "mesh/off_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "mesh/memory_guard.h"
#include "mesh/number_text.h"
#include "mesh/read_only_file.h"
#include "mesh/text_line_reader.h"
#include "mesh/text_mesh.h"
#include "mesh/text_records.h"

namespace {

using ketmo::ParseWholeInteger;
using ketmo::ProgressMeter;
using ketmo::RecordValues;
using ketmo::TextRecords;

// A '#' begins a comment that runs to the end of the line.
constexpr bool kHashComments = true;

// The part of a line before its comment.
size_t ContentLength(const char* text, size_t length) {
  const void* hash = std::memchr(text, '#', length);
  return hash ? size_t(static_cast<const char*>(hash) - text) : length;
}

// Something before the comment: the first character that is not blank starts
// a value rather than the comment.
bool HoldsRecord(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (!ketmo::IsBlank(text[i])) return text[i] != '#';
  }
  return false;
}

// Both parsers are const and keep nothing between records except the colour flag, which is atomic
// so that threads sharing one syntax object may set it.
class OffSyntax final : public ketmo::TextMeshSyntax {
 public:
  bool Vertex(const char* text, size_t length, MeshNode& node, std::string& why) const override {
    RecordValues values(text, length, kHashComments);
    double* coordinates[] = {&node.x, &node.y, &node.z};
    for (double* c : coordinates) {
      const RecordValues::Number number = values.NextNumber(*c);
      if (number == RecordValues::Number::kNone) {
        why = "fewer than three coordinates";
        return false;
      }
      if (number == RecordValues::Number::kNotNumber) {
        why = ketmo::QuotedValue(values.Refused()) + " is not a number";
        return false;
      }
    }
    // Values after the third number are left unread and unchecked; what they hold is reported from
    // the header's keyword instead.
    return true;
  }

  bool Face(const char* text, size_t length, int32_t nodeCount, std::vector<int32_t>& corners,
            std::string& why) const override {
    RecordValues values(text, length, kHashComments);
    int64_t count = 0;
    const RecordValues::Whole counted = values.NextWhole(count);
    if (counted == RecordValues::Whole::kNotWhole) {
      why = "corner count " + ketmo::NotAnInteger(values.Refused());
      return false;
    }
    // Counts of 0, 1 and 2 pass here and simply give that many corners.
    if (counted == RecordValues::Whole::kNone || count < 0) {
      why = "no corner count";
      return false;
    }
    // The list grows only as indices are read, so a huge count on a short line ends at the first
    // missing value without claiming memory for it. "3 0 1" fails at c = 2.
    corners.clear();
    for (int64_t c = 0; c < count; ++c) {
      int64_t index = 0;
      const RecordValues::Whole corner = values.NextWhole(index);
      if (corner == RecordValues::Whole::kNone) {
        why = "fewer corners than its count " + std::to_string(count);
        return false;
      }
      if (corner == RecordValues::Whole::kNotWhole) {
        why = "corner " + std::to_string(c) + " " + ketmo::NotAnInteger(values.Refused());
        return false;
      }
      // Checked on the 64-bit value, before narrowing: an index below nodeCount is sure to fit the
      // int32_t stored below.
      if (index < 0 || index >= nodeCount) {
        why = "index " + std::to_string(index) + " beyond the " + std::to_string(nodeCount) + " vertices";
        return false;
      }
      corners.push_back(int32_t(index));
    }
    // Values after the corners colour the face.
    const char* value;
    size_t size;
    // Once one coloured face is seen, later faces skip both the look for a further value and the
    // store. Relaxed order is enough, as the flag guards no other data.
    if (!m_faceColours.load(std::memory_order_relaxed) && values.Next(value, size)) {
      m_faceColours.store(true, std::memory_order_relaxed);
    }
    return true;
  }

  // Whether a face read so far has a colour.
  bool FaceColours() const { return m_faceColours.load(std::memory_order_relaxed); }

 private:
  mutable std::atomic<bool> m_faceColours{false};
};

struct OffHeader {
  int64_t vertices = 0;
  int64_t faces = 0;
  uint64_t bodyStart = 0;  // the first byte after the counts
  uint32_t passedOver = 0;  // what the keyword says the vertices hold beside x y z
};

// What the keyword's prefix says each vertex holds beside its position:
// ST texture coordinates, C a colour, N a normal.
uint32_t PassedOverBy(const std::string& prefix) {
  uint32_t passed = 0;
  // ST counts only at the start of the prefix, C and N anywhere in it: "STNC" sets all three
  // flags, "NC" only colours and normals.
  if (prefix.rfind("ST", 0) == 0) passed |= kPassedTextureCoordinates;
  if (prefix.find('C') != std::string::npos) passed |= kPassedColours;
  if (prefix.find('N') != std::string::npos) passed |= kPassedNormals;
  return passed;
}

// Reads the counts from the values of a line; false when they are not there.
bool TakeCounts(RecordValues& values, OffHeader& header, std::string& problem) {
  const char* value;
  size_t size;
  int64_t* counts[] = {&header.vertices, &header.faces};
  // Just two values are taken; the edge count that usually follows them is neither needed nor
  // checked.
  for (int64_t* count : counts) {
    if (!values.Next(value, size) || !ParseWholeInteger(value, size, *count)) {
      problem = "the counts of vertices and faces are missing";
      return false;
    }
    if (*count < 0) {
      problem = "a negative count";
      return false;
    }
  }
  return true;
}

// The keyword line and the counts, wherever they stand.
bool ReadHeader(const ketmo::ReadOnlyFile& file, OffHeader& header, std::string& problem) {
  ketmo::TextLineReader reader(file.Descriptor(), TextRecords::kLongestLine);
  reader.ExpectFileSize(file.Size());
  reader.SetRange(0, UINT64_MAX);
  uint64_t offset = 0;
  bool sawKeyword = false;
  const char* text;
  size_t length;
  while (reader.Next(text, length)) {
    // Lines end in LF or CR LF here; only the start of the body needs the offset exactly.
    const uint64_t next = offset + length + 1 + (offset + length + 1 < file.Size() && text[length] == '\r');
    // The position moves on before any line is skipped, so blank and comment lines are counted in
    // it. From offset 0, the line "OFF" leads to 4 with LF and to 5 with CR LF.
    offset = next;
    // A piece this long may stop short of its line's end, and its length would then no longer give
    // the offset of the next line.
    if (length >= TextRecords::kLongestLine) break;
    if (!HoldsRecord(text, length)) continue;
    RecordValues values(text, ContentLength(text, length));
    if (!sawKeyword) {
      const char* word = "";
      size_t size = 0;
      values.Next(word, size);
      const std::string keyword(word, size);
      // The size is tested first because size() - 3 would wrap around for a shorter word.
      if (keyword.size() < 3 || keyword.compare(keyword.size() - 3, 3, "OFF") != 0) {
        problem = "the file does not begin with OFF";
        return false;
      }
      const std::string prefix = keyword.substr(0, keyword.size() - 3);
      // Tested ahead of the accepted prefixes, so that "4OFF" and "nOFF" get a problem of their
      // own.
      if (prefix.find('4') != std::string::npos || prefix.find('n') != std::string::npos) {
        problem = "OFF of other than three dimensions (" + keyword.substr(0, 40) + ") is not read";
        return false;
      }
      if (prefix != "" && prefix != "C" && prefix != "N" && prefix != "NC" && prefix != "CN" && prefix != "ST" &&
          prefix != "STC" && prefix != "STN" && prefix != "STNC" && prefix != "STCN") {
        problem = "the file does not begin with OFF";
        return false;
      }
      sawKeyword = true;
      header.passedOver = PassedOverBy(prefix);
      const char* rest;
      size_t restSize;
      // Looks ahead on a copy, so that the counts stay unread in `values`. For "OFF 8 6 12" the
      // copy takes the 8, and TakeCounts still begins with it.
      RecordValues after = values;
      if (!after.Next(rest, restSize)) continue;  // the counts stand on the next line
      if (std::string(rest, restSize) == "BINARY") {
        problem = "binary OFF is not read";
        return false;
      }
    }
    if (!TakeCounts(values, header, problem)) return false;
    // A last line without a line feed puts the offset one past the end of the file; the clamp
    // keeps the body size from wrapping below zero.
    header.bodyStart = std::min(offset, file.Size());
    return true;
  }
  problem = reader.Failed() ? "the file cannot be read" : sawKeyword ? "the file ends before the counts"
                                                                      : "the file does not begin with OFF";
  return false;
}

int ReadOffFile(const ketmo::ReadOnlyFile& file, ReadObserver* observer, MeshModel& model,
                MeshReadReport& outcome) {
  OffHeader header;
  if (!ReadHeader(file, header, outcome.problem)) return 1;
  if (header.vertices == 0) {
    outcome.problem = "the file holds no vertices";
    return 1;
  }
  // The 1 added to each bound allows for a last record without a line end: two vertices "0 0 0"
  // take 11 bytes, and 11 / 6 + 1 is 2. The bounds also keep the sum of both counts, used further
  // down, from overflowing.
  const uint64_t body = file.Size() - header.bodyStart;
  // A vertex takes at least three values and a face one, each a character and a separator.
  if (header.vertices > int64_t(body / 6 + 1) || header.faces > int64_t(body / 2 + 1)) {
    outcome.problem = "the counts promise more than the file holds";
    return 1;
  }
  // Asked before the body is read; a refusal counts as a cancelled read, not as a failure.
  if (observer && !observer->Admits({uint64_t(header.vertices), uint64_t(header.faces)})) return kReadCancelled;
  TextRecords records(file, header.bodyStart, &HoldsRecord);
  // Two passes over the body: the count, then the vertices and faces.
  ProgressMeter meter(observer, 2 * records.BodyBytes());
  switch (records.Count(meter)) {
    case TextRecords::Counted::kDone: break;
    case TextRecords::Counted::kCancelled: return kReadCancelled;
    case TextRecords::Counted::kLineTooLong: outcome.problem = "a line is too long"; return 1;
    case TextRecords::Counted::kUnreadable: outcome.problem = "the file cannot be read"; return 1;
  }
  const int64_t total = records.Total();
  // The number named is that of the first missing vertex, counted from 0: with 5 records for 8
  // vertices it is vertex 5.
  if (total < header.vertices) {
    outcome.problem = "vertex " + std::to_string(total) + " of " + std::to_string(header.vertices) + ": the data ends";
    return 1;
  }
  // Only a shortage is refused; records beyond the two counts are tolerated.
  if (total < header.vertices + header.faces) {
    outcome.problem = "face " + std::to_string(total - header.vertices) + " of " + std::to_string(header.faces) +
                      ": the data ends";
    return 1;
  }
  // Faces begin at the record right after the last vertex: 8 vertices and 6 faces give {0, 8, 8,
  // 6}.
  const ketmo::TextMeshLayout layout{0, header.vertices, header.vertices, header.faces};
  const OffSyntax syntax;
  const int result = ketmo::ReadTextMesh(records, layout, syntax, meter, model, outcome);
  // The colour flag is set while faces are parsed, so it has to be read after ReadTextMesh
  // returns.
  outcome.passedOver = header.passedOver | (syntax.FaceColours() ? uint32_t{kPassedColours} : 0u);
  return result;
}

}  // namespace

int ReadOff(const char* path, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  const ketmo::ReadOnlyFile file(path, observer);
  if (!file.IsOpen()) {
    // The overload below, which otherwise fills the report, is not reached here, so results of an
    // earlier read must be cleared.
    if (report) *report = MeshReadReport();
    return file.FailureResult();
  }
  return ReadOff(file, model, observer, report);
}

int ReadOff(const ketmo::ReadOnlyFile& file, MeshModel& model, ReadObserver* observer, MeshReadReport* report) {
  // Collected in a local so that the stages can write to it even when the caller passes no report.
  MeshReadReport outcome;
  const int result = ketmo::ReadWithinMemory(model, [&] { return ReadOffFile(file, observer, model, outcome); });
  if (result != 0) {
    outcome.skippedFaces = 0;
    outcome.passedOver = 0;
  }
  // Only result 1 carries a problem; a loaded or cancelled read reports none.
  if (result != 1) outcome.problem.clear();
  if (report) *report = outcome;
  return result;
}
