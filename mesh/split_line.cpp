/*
 * Cuts a line into tokens in one walk from left to right. SplitLineSpans finds them as views into
 * the line, and SplitLine copies those views into fixed fields. FirstTokenStartsWith tests a
 * keyword without splitting.
 */
#include "mesh/split_line.h"

#include <algorithm>
#include <cstring>

namespace ketmo {

int SplitLineSpans(const char* line, size_t length, TokenSpan* spans, int maximum) {
  const int limit = std::min(maximum, kTokenFields);
  const char* end = line + length;
  const char* p = line;
  int count = 0;
  for (int i = 0; i <= kTokenFields; ++i) spans[i] = {line, 0};

  for (;;) {
    while (p < end && IsTokenSeparator(*p)) ++p;
    if (p == end || *p == '\0') {
      spans[count] = {p, 0};
      return count;
    }
    const char* start = p;
    while (p < end && *p != '\0' && !IsTokenSeparator(*p)) ++p;
    const size_t tokenLength = size_t(p - start);
    spans[count] = {start, uint32_t(std::min<size_t>(tokenLength, kTokenFieldSize - 1))};
    // "a b" returns 1 although spans[1] holds b; "a b " returns 2.
    if (p == end || *p == '\0') return count;  // the last token is stored, not counted
    ++count;
    // The token after the last counted one is already stored here: with a limit of 14 it sits in
    // spans[14], hence the 15 entries.
    if (count > limit) return limit;
  }
}

bool FirstTokenStartsWith(const char* line, size_t length, const char* keyword, size_t keywordLength) {
  const char* end = line + length;
  const char* p = line;
  while (p < end && IsTokenSeparator(*p)) ++p;
  if (size_t(end - p) < keywordLength) return false;
  for (size_t i = 0; i < keywordLength; ++i) {
    char c = p[i];
    // Only the line's letters are lowered, so the keyword must be given in lower case.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // A separator or NUL inside the keyword's length ends the token early.
    if (c != keyword[i]) return false;
  }
  return true;
}

}  // namespace ketmo

int SplitLine(const char* line, TokenArea& area, int maximum) {
  ketmo::TokenSpan spans[kTokenFields + 1];
  const int count = ketmo::SplitLineSpans(line, std::strlen(line), spans, maximum);
  for (int i = 0; i < kTokenFields; ++i) {
    std::memcpy(area.fields[i], spans[i].text, spans[i].length);
    area.fields[i][spans[i].length] = '\0';
  }
  return count;
}
