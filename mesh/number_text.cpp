#include "mesh/number_text.h"

#include <fast_float/fast_float.h>
#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ketmo {
namespace {

// The longest token the readers hand over is 99 characters; longer texts are
// cut here too so that the slow path never needs more than a small buffer.
constexpr size_t kMaxNumberText = 255;

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t BoundedLength(const char* text, size_t length) {
  const void* nul = std::memchr(text, '\0', length);
  return nul ? size_t(static_cast<const char*>(nul) - text) : length;
}

// A plain decimal whose digits fit in 2^53 and whose power of ten lies within
// +-22 converts with one correctly rounded multiplication or division of two
// exact doubles: the result strtod gives. The mesh writers' numbers all qualify.
// Returns the end of the number, null when it is not one of those.
const char* ParseShortDecimal(const char* p, const char* end, double& out) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  int digits = 0;
  int scale = 0;
  for (; p < end && IsDigit(*p); ++p, ++digits) mantissa = mantissa * 10 + uint64_t(*p - '0');
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p, ++digits, --scale) mantissa = mantissa * 10 + uint64_t(*p - '0');
  }
  if (digits == 0 || digits > 18) return nullptr;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    const bool negativeExponent = q < end && *q == '-';
    if (q < end && (*q == '-' || *q == '+')) ++q;
    if (q < end && IsDigit(*q)) {
      int exponent = 0;
      for (; q < end && IsDigit(*q); ++q) exponent = std::min(exponent * 10 + (*q - '0'), 100000);
      scale += negativeExponent ? -exponent : exponent;
      p = q;
    }
  }
  if (p < end && (*p == 'x' || *p == 'X')) return nullptr;  // a hexadecimal number
  if (mantissa > (uint64_t{1} << 53) || scale < -22 || scale > 22) return nullptr;
  double value = double(mantissa);
  value = scale >= 0 ? value * kPowers[scale] : value / kPowers[-scale];
  out = negative ? -value : value;
  return p;
}

double ParseDoubleSlow(const char* text, size_t length) {
  length = BoundedLength(text, length);
  char buffer[kMaxNumberText + 1];
  if (length > kMaxNumberText) length = kMaxNumberText;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return strtod_l(buffer, nullptr, CLocale());
}

bool ReadsBackAs(const char* text, const char* end, double value) {
  const double back = ParseDouble(text, size_t(end - text));
  return std::bit_cast<uint64_t>(back) == std::bit_cast<uint64_t>(value);
}

// A text in to_chars' scientific form ("-1.25e+03") in the files' form: at
// least six decimals, at least three exponent digits ("-1.250000e+003").
char* InFileForm(char* out, const char* text, const char* end) {
  const char* e = static_cast<const char*>(std::memchr(text, 'e', size_t(end - text)));
  const char* p = text;
  if (*p == '-') *out++ = *p++;
  *out++ = *p++;
  *out++ = '.';
  if (*p == '.') ++p;
  int decimals = 0;
  for (; p < e; ++p, ++decimals) *out++ = *p;
  for (; decimals < 6; ++decimals) *out++ = '0';
  *out++ = 'e';
  *out++ = e[1];
  if (end - (e + 2) == 2) *out++ = '0';
  for (p = e + 2; p < end; ++p) *out++ = *p;
  return out;
}

}  // namespace

bool IsDecimalNumber(const char* text, size_t length) {
  const char* p = text;
  const char* end = text + length;
  if (p < end && (*p == '-' || *p == '+')) ++p;
  int digits = 0;
  for (; p < end && IsDigit(*p); ++p) ++digits;
  if (p < end && *p == '.') {
    for (++p; p < end && IsDigit(*p); ++p) ++digits;
  }
  if (digits == 0) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '-' || *p == '+')) ++p;
    if (p == end || !IsDigit(*p)) return false;
    while (p < end && IsDigit(*p)) ++p;
  }
  return p == end;
}

bool IsNumberText(const char* text, size_t length) {
  if (IsDecimalNumber(text, length)) return true;
  const char* p = text;
  const char* end = text + length;
  if (p < end && (*p == '-' || *p == '+')) ++p;
  auto is = [&](const char* word) {
    const size_t size = std::strlen(word);
    if (size_t(end - p) < size || strncasecmp(p, word, size) != 0) return false;
    p += size;
    return true;
  };
  if (is("infinity") || is("inf")) return p == end;
  if (!is("nan")) return false;
  if (p == end) return true;
  // nan(n-char-sequence): letters, digits and underscores in parentheses.
  if (*p++ != '(') return false;
  while (p < end && (IsDigit(*p) || std::isalpha(static_cast<unsigned char>(*p)) || *p == '_')) ++p;
  return p + 1 == end && *p == ')';
}

bool IsDecimalInteger(const char* text, size_t length) {
  size_t i = length > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == length) return false;
  for (; i < length; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

std::string QuotedValue(std::string_view text) {
  constexpr size_t kLongest = 24;
  std::string quoted(text.substr(0, kLongest));
  for (char& c : quoted) {
    if (c < ' ' || c > '~') c = '?';
  }
  return "'" + quoted + (text.size() > kLongest ? "...'" : "'");
}

std::string NotAnInteger(std::string_view text) {
  return QuotedValue(text) + (IsNumberText(text.data(), text.size()) ? " is not an integer" : " is not a number");
}

const char* ParsePlainDouble(const char* text, const char* end, double& value) {
  // The fast parsers cover plain decimal numbers; everything they do not
  // (white space, '+', hex, inf and nan spellings, overflow) goes to strtod.
  const char first = text < end ? text[0] : '\0';
  const bool plain = IsDigit(first) || first == '.' ||
                     (first == '-' && end - text > 1 && (IsDigit(text[1]) || text[1] == '.'));
  if (!plain) return nullptr;
  if (const char* after = ParseShortDecimal(text, end, value)) return after;
  const auto result = fast_float::from_chars(text, end, value);
  if (result.ec == std::errc() && std::isfinite(value) &&
      (result.ptr == end || (*result.ptr != 'x' && *result.ptr != 'X'))) {
    return result.ptr;
  }
  return nullptr;
}

double ParseDouble(const char* text, size_t length) {
  // A NUL ends the text; the fast parsers stop at it as at any other character
  // that cannot continue a number, so only the slow path looks for it.
  double value = 0.0;
  if (ParsePlainDouble(text, text + length, value)) return value;
  return ParseDoubleSlow(text, length);
}

int32_t ParseInt(const char* text, size_t length) {
  length = BoundedLength(text, length);
  size_t i = 0;
  while (i < length && IsCSpace(text[i])) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t magnitude = 0;
  for (; i < length && IsDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > int64_t{INT_MAX} + 1) magnitude = int64_t{INT_MAX} + 1;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT_MAX) return INT_MAX;
  return int32_t(value);
}

char* FormatExp6(char* out, double value) {
  char* end = std::to_chars(out, out + kMaxExpText, value, std::chars_format::scientific, 6).ptr;
  // to_chars writes at least two exponent digits; the files carry at least three.
  char* e = static_cast<char*>(std::memchr(out, 'e', size_t(end - out)));
  if (e && end - (e + 2) == 2) {
    char* digits = e + 2;
    digits[2] = digits[1];
    digits[1] = digits[0];
    digits[0] = '0';
    ++end;
  }
  return end;
}

char* FormatExpRoundTrip(char* out, double value) {
  if (!std::isfinite(value)) return FormatExp6(out, value);
  // to_chars' shortest text reads back, has the fewest digits of any text that
  // does, and of those the one nearest the value (which need not be the value
  // rounded to that many digits: that one may read back as a neighbour).
  char shortest[kMaxExpText];
  const char* shortestEnd =
      std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
  // A normal double lies within a part in 2^53 of that text: where it has seven
  // digits or fewer, it is also the value rounded to seven digits, the text
  // "%.6e" writes. A denormal can lie farther from it, so "%.6e" is asked.
  if (value != 0 && std::fabs(value) < DBL_MIN) {
    char* end = FormatExp6(out, value);
    if (ReadsBackAs(out, end, value)) return end;
  }
  return InFileForm(out, shortest, shortestEnd);
}

char* FormatExpRoundTripWidth(char* out, double value, int width) {
  char text[kMaxExpText];
  const char* end = FormatExpRoundTrip(text, value);
  const int length = int(end - text);
  for (int i = length; i < width; ++i) *out++ = ' ';
  std::memcpy(out, text, size_t(length));
  return out + length;
}

char* FormatInt8(char* out, int32_t value) {
  char text[16];
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  const int length = int(end - text);
  for (int i = length; i < 8; ++i) *out++ = ' ';
  std::memcpy(out, text, size_t(length));
  return out + length;
}

}  // namespace ketmo
