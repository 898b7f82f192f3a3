#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Number conversions of the mesh files, independent of the process locale.

namespace ketmo {

// The value atof gives for the text (which ends at `length` or at a NUL, whichever
// comes first), bit for bit: leading white space skipped, the longest valid
// number at the start taken, 0 when there is none.
double ParseDouble(const char* text, size_t length);
// The start of ParseDouble for a number whose text runs on into more: reads a
// plain decimal number (an optional '-', digits, a point, an exponent) from
// `text` and returns where it ends, null when the text does not start with one
// the fast parsers take. Where the number ends at the end of its value (as the
// caller's format separates values), `value` is ParseDouble of that value; in
// any other case ParseDouble of the whole value decides.
const char* ParsePlainDouble(const char* text, const char* end, double& value);

// Whether the text is wholly one decimal number: an optional sign, digits
// with an optional point among or around them (at least one digit), and an
// optional exponent (e or E, an optional sign, digits). Text that is not one
// ("1,5", "1x", "1..2", "0x10") must not be read as its first digits.
bool IsDecimalNumber(const char* text, size_t length);
// The same, or infinity or NaN as strtod spells them ("inf", "-Infinity",
// "nan", "nan(1)"), which the text mesh formats may carry.
bool IsNumberText(const char* text, size_t length);
// A whole integer of the same form: an optional sign and digits.
bool IsDecimalInteger(const char* text, size_t length);

// A value of a file as a problem quotes it: in quotes, short, and printable
// ("'3,432748'").
std::string QuotedValue(std::string_view text);
// Why a value that should be an integer is refused: "'2.5' is not an
// integer", "'1x' is not a number".
std::string NotAnInteger(std::string_view text);

// The value atoi gives for the text: leading white space, an optional sign and
// decimal digits; 0 when there is none. Values beyond the 32-bit range saturate.
int32_t ParseInt(const char* text, size_t length);

// "%.6e" with a sign and at least three exponent digits (1.000000e+000).
// Writes at most kMaxExpText characters, returns the end.
inline constexpr size_t kMaxExpText = 32;
char* FormatExp6(char* out, double value);
// The number as the mesh files carry it: FormatExp6's text where it reads back
// (ParseDouble) to the identical double, otherwise the shortest text of the
// same form that does (at most 16 decimals; of two such, the one nearer the
// value). That is not always the value rounded to those decimals: 2^-24 is
// 5.960464477539063e-008, as the text one unit nearer, ...062e-008, reads
// back as another double. Infinity and NaN as FormatExp6 writes them. At most
// kMaxExpText characters.
char* FormatExpRoundTrip(char* out, double value);
// The same right-aligned in a field of `width` characters ("%15e"); a longer
// number widens the field.
char* FormatExpRoundTripWidth(char* out, double value, int width);
// "%8d": a decimal integer right-aligned in a field of 8 characters.
char* FormatInt8(char* out, int32_t value);

}  // namespace ketmo
