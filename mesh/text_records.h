#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mesh/number_text.h"
#include "mesh/parallel_chunks.h"
#include "mesh/read_observer.h"
#include "mesh/read_only_file.h"
#include "mesh/text_line_reader.h"

namespace ketmo {

// The characters that separate the values of a record.
inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The body of a text file whose records are lines, as in ASCII PLY and OFF:
// every line that holds something (as the format's test decides: not blank,
// not only a comment) is one record, numbered from 0 in file order. The body is
// cut into chunks; a first pass counts each chunk's records in parallel, so that
// every later pass knows the number of each chunk's first record and can visit
// all chunks in parallel, straight into place.
class TextRecords {
 public:
  // Lines longer than this are refused: a record is read as one piece.
  static constexpr size_t kLongestLine = 16383;
  // A line whose first character is neither blank nor '#' is always a
  // record; the test decides the others.
  using IsRecord = bool (*)(const char* text, size_t length);

  // The body runs from `begin` to the end of the file.
  TextRecords(const ReadOnlyFile& file, uint64_t begin, IsRecord isRecord)
      : m_file(file), m_begin(begin), m_isRecord(isRecord) {}

  enum class Counted { kDone, kCancelled, kUnreadable, kLineTooLong };
  // The first pass; each chunk done advances the meter by its bytes.
  Counted Count(ProgressMeter& meter);
  int64_t Total() const { return m_total; }
  size_t Chunks() const { return m_first.size(); }
  // The bytes of the body, the work of one pass.
  uint64_t BodyBytes() const { return m_file.Size() > m_begin ? m_file.Size() - m_begin : 0; }

  // Calls visit(chunk, record, line, text, length) for the records in
  // [from, limit), `line` the record's line in the file (counted from 1),
  // chunks in parallel and each chunk's records in order; a chunk stops at its
  // first visit that returns false. Each chunk done advances the meter by its
  // bytes, also those skipped; none are visited once it is stopped. False when
  // a visit returned false or the file no longer reads as it did when counted.
  template <typename Visit>
  bool ForEach(int64_t from, int64_t limit, ProgressMeter& meter, Visit visit) const;

 private:
  // Adds the lines before the body to `line`; false when they cannot be read.
  bool CountLinesBefore(int64_t& line) const;
  bool HoldsRecord(const char* text, size_t length) const {
    return (length > 0 && !IsBlank(text[0]) && text[0] != '#') || m_isRecord(text, length);
  }

  const ReadOnlyFile& m_file;
  uint64_t m_begin;
  IsRecord m_isRecord;
  std::vector<uint64_t> m_starts;  // chunk borders in the file, as ChunkStarts gives them
  std::vector<int64_t> m_first;    // each chunk's first record; chunks after a Ctrl-Z are dropped
  std::vector<int64_t> m_count;    // each chunk's records
  std::vector<int64_t> m_line;     // each chunk's first line in the file, counted from 1
  int64_t m_total = 0;
};

template <typename Visit>
bool TextRecords::ForEach(int64_t from, int64_t limit, ProgressMeter& meter, Visit visit) const {
  std::vector<char> failed(m_first.size(), 0);
  RunParallel(m_starts.size() - 1, [&](size_t i) {
    if (meter.Stopped()) return;
    const uint64_t bytes = ChunkBytes(m_starts, i, m_file.Size());
    if (i >= m_first.size() || m_first[i] >= limit || m_first[i] + m_count[i] <= from) {
      meter.Advance(bytes);
      return;
    }
    TextLineReader reader(m_file.Descriptor(), kLongestLine);
    reader.ExpectFileSize(m_file.Size());
    reader.SetRange(m_starts[i], m_starts[i + 1]);
    int64_t record = m_first[i];
    int64_t line = m_line[i] - 1;
    const int64_t end = m_first[i] + m_count[i];
    if (record < end && record < limit) {
      reader.TakePieces([&](const char* text, size_t length) {
        ++line;
        if (!HoldsRecord(text, length)) return true;
        if (record >= from && !visit(i, record, line, text, length)) {
          failed[i] = 1;
          return false;
        }
        ++record;
        return record < end && record < limit;
      });
    }
    if (!failed[i] && (reader.Failed() || (record < end && record < limit))) failed[i] = 1;
    meter.Advance(bytes);
  });
  for (char f : failed) {
    if (f) return false;
  }
  return true;
}

// A whole value as a decimal integer (an optional sign and digits, nothing
// else); values beyond 64 bits saturate. False when the text is not one.
inline bool ParseWholeInteger(const char* text, size_t length, int64_t& value) {
  size_t i = 0;
  const bool negative = length > 0 && text[0] == '-';
  if (length > 0 && (text[0] == '-' || text[0] == '+')) ++i;
  if (i == length) return false;
  uint64_t magnitude = 0;
  for (; i < length; ++i) {
    const unsigned digit = unsigned(text[i]) - '0';
    if (digit > 9) return false;
    magnitude = magnitude > uint64_t(INT64_MAX) / 10 ? uint64_t(INT64_MAX) : magnitude * 10 + digit;
  }
  if (magnitude > uint64_t(INT64_MAX)) magnitude = uint64_t(INT64_MAX);
  value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  return true;
}

// The values of a record, one after another. The readers' loops call these
// for every value of the file, so they are always inlined.
class RecordValues {
 public:
  // With `hashComments`, a '#' ends the record: its values are those before it.
  RecordValues(const char* text, size_t length, bool hashComments = false)
      : m_p(text), m_end(text + length), m_hashComments(hashComments) {}
  bool Next(const char*& text, size_t& length) {
    if (!SkipBlanks()) return false;
    text = m_p;
    while (m_p < m_end && !EndsValue(*m_p)) ++m_p;
    length = size_t(m_p - text);
    return true;
  }
  // The next value as ParseWholeInteger reads it, in one scan where it is
  // plain digits. After kNotWhole, Refused() is the value.
  enum class Whole { kNone, kNotWhole, kWhole };
  [[gnu::always_inline]] Whole NextWhole(int64_t& value) {
    if (!SkipBlanks()) return Whole::kNone;
    const char* text = m_p;
    // Up to 18 digits never reach the 64-bit limit.
    const char* const digitsEnd = m_end - text > 18 ? text + 18 : m_end;
    uint64_t magnitude = 0;
    const char* p = text;
    for (unsigned digit; p < digitsEnd && (digit = unsigned(*p) - '0') <= 9; ++p) magnitude = magnitude * 10 + digit;
    if (p > text && (p == m_end || EndsValue(*p))) {
      m_p = p;
      value = int64_t(magnitude);
      return Whole::kWhole;
    }
    while (m_p < m_end && !EndsValue(*m_p)) ++m_p;
    m_refused = text;
    return ParseWholeInteger(text, size_t(m_p - text), value) ? Whole::kWhole : Whole::kNotWhole;
  }
  // The next value as a number, mostly in one scan: kNumber with its value
  // as ParseDouble reads it; kNotNumber when the value is not wholly a number
  // (IsNumberText), with Refused() the value.
  enum class Number { kNone, kNotNumber, kNumber };
  [[gnu::always_inline]] Number NextNumber(double& value) {
    if (!SkipBlanks()) return Number::kNone;
    const char* after = ParsePlainDouble(m_p, m_end, value);
    if (after && (after == m_end || EndsValue(*after))) {
      m_p = after;
      return Number::kNumber;
    }
    const char* text = m_p;
    while (m_p < m_end && !EndsValue(*m_p)) ++m_p;
    m_refused = text;
    if (!IsNumberText(text, size_t(m_p - text))) return Number::kNotNumber;
    value = ParseDouble(text, size_t(m_p - text));
    return Number::kNumber;
  }
  // The value NextWhole or NextNumber last refused.
  std::string_view Refused() const { return {m_refused, size_t(m_p - m_refused)}; }

 private:
  // False when no value is left.
  bool SkipBlanks() {
    while (m_p < m_end && IsBlank(*m_p)) ++m_p;
    if (m_p < m_end && m_hashComments && *m_p == '#') m_p = m_end;
    return m_p < m_end;
  }
  bool EndsValue(char c) const { return IsBlank(c) || (m_hashComments && c == '#'); }

  const char* m_p;
  const char* m_end;
  bool m_hashComments;
  const char* m_refused = nullptr;
};

}  // namespace ketmo
