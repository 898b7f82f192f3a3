#pragma once

#include <cstddef>
#include <cstdint>

// Cutting a text line into tokens. Space, tab and comma separate tokens; every
// other character belongs to a token, and a NUL ends the line.

inline constexpr int kTokenFields = 14;
inline constexpr int kTokenFieldSize = 100;  // a token keeps at most 99 characters

struct TokenArea {
  char fields[kTokenFields][kTokenFieldSize];
};

// Splits the NUL-terminated line into the token area and returns the number of
// tokens that were followed by a separator, capped at min(maximum, 14). Fields
// that the line does not reach are left empty; a token longer than 99
// characters is cut at 99.
int SplitLine(const char* line, TokenArea& area, int maximum);

namespace ketmo {

// A token as a view into the line, already cut to 99 characters.
struct TokenSpan {
  const char* text;
  uint32_t length;
};

// SplitLine without copying: the same count, and `spans` (which must hold 15
// entries) receives the fields SplitLine would write, empty beyond the last.
int SplitLineSpans(const char* line, size_t length, TokenSpan* spans, int maximum);

inline bool IsTokenSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Whether the first token of the line begins with the keyword (ASCII letters,
// compared ignoring case).
bool FirstTokenStartsWith(const char* line, size_t length, const char* keyword, size_t keywordLength);

}  // namespace ketmo
