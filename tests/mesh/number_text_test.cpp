/*
 * Compares the program's number parsing and writing with the C library's strtod_l and snprintf,
 * and with tables of expected results. Small helpers run a value through the tested function or
 * through the reference, and the tests compare the two bit for bit or character for character. The
 * round-trip tests go further: FewestExactDecimals also looks for a shorter text that would still
 * read back. The random generators have fixed seeds, so a failing value turns up again on the next
 * run.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <regex>
#include <string>

#include "mesh/number_text.h"
#include "mesh/text_records.h"

namespace {

using ketmo::FormatExp6;
using ketmo::FormatExpRoundTrip;
using ketmo::FormatExpRoundTripWidth;
using ketmo::FormatInt8;
using ketmo::ParseDouble;
using ketmo::ParseInt;

// Made on the first call and kept for the rest of the run. Passing it explicitly keeps the
// reference independent of the process locale, whose decimal point may be a comma.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// What atof gives in the C locale.
double ReferenceAtof(const std::string& text) { return strtod_l(text.c_str(), nullptr, CLocale()); }

// == would not do: it takes -0 and 0 as equal, and a NaN as unequal even to itself.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Parsed(const std::string& text) {
  const double value = ParseDouble(text.data(), text.size());
  char out[64];
  std::snprintf(out, sizeof out, "%a", value);
  return out;
}

TEST(ParseDouble, MatchesAtofBitForBit) {
  const char* cases[] = {
      "0", "-0", "+1", "1.5abc", "abc", "", "-", "+", ".", "-.", ".5", "-.5", "5.", "1e", "1e+", "1e-",
      "1e400", "-1e400", "1e-400", "-1e-400", "4.9e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
      "1.7976931348623159e308", "0x1A", "0X1p4", "-0x.8", "0x", "inf", "-INF", "Infinity", "infin", "nan",
      "-nan", "NaN(123)", "\v1.25", "\r-3", "\f+7e2", "1,5", "1.000000e+000", "-1.000000e-003",
      "9007199254740993", "0.1000000000000000055511151231257827", "123456789012345678901234567890",
      "00000000000000000000000000000000000001.5", "1e0000000000000000000000000000000000001",
      "3.14159265358979323846264338327950288419716939937510582097494459230781640628620899",
      "1.e5", "1e5.5", "12e", "--1", "-+1", "1_0", "\x80" "1",
  };
  for (const char* text : cases) {
    const std::string s(text);
    // A NaN's sign and payload are not compared: where the reference is NaN this check passes, and
    // the next one asks for a NaN of whatever kind.
    EXPECT_TRUE(SameBits(ParseDouble(s.data(), s.size()), ReferenceAtof(s)) || std::isnan(ReferenceAtof(s)))
        << "'" << s << "' gave " << Parsed(s);
    if (std::isnan(ReferenceAtof(s))) {
      EXPECT_TRUE(std::isnan(ParseDouble(s.data(), s.size()))) << s;
    }
  }
}

TEST(ParseDouble, MatchesAtofOnRandomNumbers) {
  std::mt19937_64 random(12345);
  // Without blank, x, n or i a random string can't spell a hexadecimal number, an infinity or a
  // NaN, so the bits can be compared below without the NaN exception of the table test.
  const char alphabet[] = "0123456789.-+eE";
  for (int i = 0; i < 200000; ++i) {
    std::string s;
    if (i % 2 == 0) {
      // Well-formed numbers of every size, as the writers and other tools produce them.
      char text[64];
      double value;
      const uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
      if (!std::isfinite(value)) continue;
      std::snprintf(text, sizeof text, "%.*e", int(random() % 18), value);
      s = text;
    } else {
      const size_t length = random() % 12;
      for (size_t k = 0; k < length; ++k) s += alphabet[random() % (sizeof alphabet - 1)];
    }
    ASSERT_TRUE(SameBits(ParseDouble(s.data(), s.size()), ReferenceAtof(s))) << "'" << s << "'";
  }
}

TEST(ParseDouble, StopsAtTheGivenLengthOrANul) {
  const char text[] = "12345";
  EXPECT_EQ(ParseDouble(text, 2), 12.0);
  // The length passed is 6, which takes in the NUL and the 99 behind it, so here the NUL has to
  // end the number, not the length.
  const char withNul[] = "1.5\0" "99";
  EXPECT_EQ(ParseDouble(withNul, sizeof withNul - 1), 1.5);
}

// The expected values are written out because atoi itself is undefined for numbers that don't fit
// an int. 2147483648, one above INT32_MAX, must give INT32_MAX; text without leading digits gives
// 0, and "0x10" stops at the x.
TEST(ParseInt, FollowsAtoiAndSaturates) {
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"0", 0},           {"42", 42},          {"-1", -1},           {"+7", 7},
      {"  12", 12},       {"\t-3", -3},        {"1.9", 1},           {"12abc", 12},
      {"abc", 0},         {"", 0},             {"-", 0},             {"--1", 0},
      {"2147483647", INT32_MAX},               {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},              {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},  {"0x10", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseInt(c.text, std::strlen(c.text)), c.expected) << "'" << c.text << "'";
  }
}

std::string Exp6(double value) {
  char out[ketmo::kMaxExpText];
  return std::string(out, FormatExp6(out, value));
}

// printf's "%.*e" with the exponent widened to three digits.
std::string ReferenceExp(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", decimals, value);
  std::string s(text);
  // The exponent's digits start two places after the e, behind its sign. In "1.000000e+00" the e
  // is at 8 and the size is 12, so there are 12 - 10 = 2 digits and a 0 goes in at 10. Texts such
  // as inf and nan have no e and stay unchanged.
  const size_t e = s.find('e');
  if (e != std::string::npos && s.size() - (e + 2) == 2) s.insert(e + 2, "0");
  return s;
}

std::string ReferenceExp6(double value) { return ReferenceExp(value, 6); }

TEST(FormatExp6, WritesSignAndThreeExponentDigits) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      {1.0, "1.000000e+000"},     {-0.001, "-1.000000e-003"},   {0.0, "0.000000e+000"},
      {-0.0, "-0.000000e+000"},   {1e100, "1.000000e+100"},     {1.5e-300, "1.500000e-300"},
      {123456789.0, "1.234568e+008"}, {0.5, "5.000000e-001"}, {9.99999999, "1.000000e+001"},
      {5e-324, "4.940656e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(Exp6(c.value), c.expected);

  std::mt19937_64 random(7);
  for (int i = 0; i < 100000; ++i) {
    double value;
    const uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(Exp6(value), ReferenceExp6(value));
  }
}

std::string RoundTrip(double value) {
  char out[ketmo::kMaxExpText];
  return std::string(out, FormatExpRoundTrip(out, value));
}

// printf's "%.*e" rounded toward one side, exponent widened as above.
std::string DirectedExp(double value, int decimals, int rounding) {
  // Works where printf follows the current rounding mode, as glibc's does. The mode stays in force
  // until it is changed, so nearest has to be set again before returning; otherwise the reading
  // back that follows could be rounded to one side too.
  std::fesetround(rounding);
  const std::string text = ReferenceExp(value, decimals);
  std::fesetround(FE_TONEAREST);
  return text;
}

// Reads with the reference, not with ParseDouble, so an error that writer and parser had in common
// would still show.
bool ReadsBack(const std::string& text, double value) { return SameBits(ReferenceAtof(text), value); }

// The text reads back to the identical double, in printf's exponent form with
// six decimals where that reads back and otherwise with the fewest decimals
// any text needs (neither neighbour of the value with fewer decimals reads
// back), printf's digits where they read back.
::testing::AssertionResult FewestExactDecimals(double value) {
  const std::string text = RoundTrip(value);
  // Sixteen decimals make seventeen significant digits, which identify any double. The expression
  // is static because building it again for each of the many values would be slow.
  static const std::regex form("-?[0-9]\\.[0-9]{6,16}e[-+][0-9]{3}");
  if (!std::regex_match(text, form)) {
    return ::testing::AssertionFailure() << "'" << text << "' is not in the files' exponent form";
  }
  if (!ReadsBack(text, value)) return ::testing::AssertionFailure() << "'" << text << "' reads back as " << Parsed(text);
  if (ReadsBack(ReferenceExp6(value), value) && text != ReferenceExp6(value)) {
    return ::testing::AssertionFailure() << "'" << text << "' where '" << ReferenceExp6(value) << "' reads back";
  }
  // Counts the digits between point and e: in "1.0000005e+003" these are at 1 and 9, so 9 - 1 - 1
  // = 7 and the loop tries 6. With six decimals it doesn't run.
  const int decimals = int(text.find('e') - text.find('.') - 1);
  for (int fewer = 6; fewer < decimals; ++fewer) {
    // The two directed texts enclose the value. Reading keeps the order of numbers, so if the
    // nearer text on a side doesn't read back, no text of that length further out does, and two
    // attempts per length settle it.
    for (const int rounding : {FE_DOWNWARD, FE_UPWARD}) {
      const std::string shorter = DirectedExp(value, fewer, rounding);
      if (ReadsBack(shorter, value)) {
        return ::testing::AssertionFailure() << "'" << text << "' where '" << shorter << "' reads back";
      }
    }
  }
  const std::string nearest = ReferenceExp(value, decimals);
  // The nearest text is required just where it reads back; for 2^-24 it doesn't, and another last
  // digit is accepted.
  if (ReadsBack(nearest, value) && text != nearest) {
    return ::testing::AssertionFailure() << "'" << text << "' where the nearest, '" << nearest << "', reads back";
  }
  return ::testing::AssertionSuccess();
}

TEST(FormatExpRoundTrip, KeepsTheSixDecimalFormWhereExactAndAddsTheFewestDecimalsElsewhere) {
  const struct {
    double value;
    const char* expected;
  } cases[] = {
      // Exact with six decimals: as they always were.
      {1.0, "1.000000e+000"},
      {-0.001, "-1.000000e-003"},
      {0.0, "0.000000e+000"},
      {-0.0, "-0.000000e+000"},
      {1e23, "1.000000e+023"},
      {5e-324, "4.940656e-324"},  // the smallest denormal
      {2.5e-310, "2.500000e-310"},
      // Lost with six decimals.
      {1000.0005, "1.0000005e+003"},
      {12345.678, "1.2345678e+004"},
      {123456789.0, "1.23456789e+008"},
      {double(0.1f), "1.0000000149011612e-001"},
      {double(1000.0005f), "1.00000048828125e+003"},  // as a binary STL holds it
      {double(-12.345678f), "-1.2345678329467773e+001"},
      {1.0 / 3.0, "3.333333333333333e-001"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {-DBL_MAX, "-1.7976931348623157e+308"},
      {DBL_MIN, "2.2250738585072014e-308"},
      {DBL_MIN / 3, "7.41691286169067e-309"},  // a denormal
      // A power of two: rounded to sixteen digits, 7.120236347223044e-307, it
      // lies on the narrow side of its reading interval and reads back as its
      // neighbour; the digit above reads back.
      {std::ldexp(1.0, -1017), "7.120236347223045e-307"},
      // Likewise 2^-24: 5.960464477539062e-008, the nearer text, reads back as its neighbour.
      {std::ldexp(1.0, -24), "5.960464477539063e-008"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundTrip(c.value), c.expected);
    EXPECT_TRUE(FewestExactDecimals(c.value));
  }
  // No number to read back: written as before, and the call returns.
  EXPECT_EQ(RoundTrip(INFINITY), "inf");
  EXPECT_EQ(RoundTrip(-INFINITY), "-inf");
  EXPECT_EQ(RoundTrip(std::nan("")), Exp6(std::nan("")));
}

TEST(FormatExpRoundTrip, EveryDoubleAndFloatReadsBackIdenticalWithTheFewestDecimals) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 30000; ++i) {
    double value;
    const uint64_t bits = random();
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) {
      ASSERT_TRUE(FewestExactDecimals(value));
    }

    float single;
    const uint32_t singleBits = uint32_t(random());
    std::memcpy(&single, &singleBits, sizeof single);
    if (std::isfinite(single)) {
      ASSERT_TRUE(FewestExactDecimals(single));
    }

    // The mask keeps the 52 mantissa bits and clears sign and exponent, which leaves a denormal or
    // zero. A random pattern has a zero exponent about once in 2048 draws, so denormals would
    // otherwise be rare here.
    const double denormal = std::bit_cast<double>(bits & ((uint64_t{1} << 52) - 1));
    ASSERT_TRUE(FewestExactDecimals(denormal));

    // A number as a file written with six decimals gives it back.
    const std::string sixDecimals = ReferenceExp6(std::ldexp(double(bits >> 11), int(random() % 200) - 100));
    ASSERT_TRUE(FewestExactDecimals(ReferenceAtof(sixDecimals)));
    // The number behind the text is a 53-bit integer times 2^-100 to 2^99, far from overflow and
    // denormals. Seven significant digits are fewer than the fifteen a double is sure to preserve,
    // so the very same text must come back.
    ASSERT_EQ(RoundTrip(ReferenceAtof(sixDecimals)), sixDecimals);
  }
}

// The width is a minimum: "1.000000e+000" has 13 characters and gets two blanks, "-1.0000005e+003"
// fills the 15 exactly, and the 23 characters of the widened 0.1f are written whole.
TEST(FormatExpRoundTripWidth, RightAlignsInFifteenColumnsAndWidensForLongerNumbers) {
  char out[64];
  EXPECT_EQ(std::string(out, FormatExpRoundTripWidth(out, 1.0, 15)), "  1.000000e+000");
  EXPECT_EQ(std::string(out, FormatExpRoundTripWidth(out, -2.5, 15)), " -2.500000e+000");
  EXPECT_EQ(std::string(out, FormatExpRoundTripWidth(out, 1000.0005, 15)), " 1.0000005e+003");
  EXPECT_EQ(std::string(out, FormatExpRoundTripWidth(out, -1000.0005, 15)), "-1.0000005e+003");
  EXPECT_EQ(std::string(out, FormatExpRoundTripWidth(out, double(0.1f), 15)), "1.0000000149011612e-001");
}

TEST(FormatInt8, RightAlignsInEightColumns) {
  char out[32];
  EXPECT_EQ(std::string(out, FormatInt8(out, 0)), "       0");
  EXPECT_EQ(std::string(out, FormatInt8(out, -12)), "     -12");
  EXPECT_EQ(std::string(out, FormatInt8(out, 123456789)), "123456789");
}

}  // namespace

namespace {

// Reading a record's numbers in one scan gives, value by value, what
// ParseDouble gives for the value cut out first, also where the value is not
// one the fast parsers take; a value that is not wholly a number is refused.
TEST(RecordValues, NextNumberReadsEachNumberAsParseDoubleDoesAndRefusesTheRest) {
  const std::string records[] = {
      "1.5 -2.25e+001 3",     "  0.1\t-.5e-3\v7e\r",  "1.5#note 2e5x 0x1p3", "-  +4 .  -.e1 5. +.5",
      "1e400 -1e-400 nan -INFINITY nan(7)",    "12345678901234567890123 1.8848440051078796e-001",
      std::string("2.5\0abc 9", 9),
  };
  for (const std::string& record : records) {
    SCOPED_TRACE(record);
    // Two scanners walk the same bytes: tokens cuts out each value's text, numbers reads it in
    // place. One NextNumber call per token keeps them level, so a refused value must be stepped
    // over too, or later comparisons would be against the wrong token.
    ketmo::RecordValues tokens(record.data(), record.size()), numbers(record.data(), record.size());
    const char* text;
    size_t length;
    double value = 0;
    while (tokens.Next(text, length)) {
      const std::string token(text, length);
      const ketmo::RecordValues::Number number = numbers.NextNumber(value);
      if (!ketmo::IsNumberText(text, length)) {
        EXPECT_EQ(number, ketmo::RecordValues::Number::kNotNumber) << token;
        EXPECT_EQ(numbers.Refused(), token);
        continue;
      }
      ASSERT_EQ(number, ketmo::RecordValues::Number::kNumber) << token;
      const double expected = ketmo::ParseDouble(text, length);
      EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << token;
    }
    EXPECT_EQ(numbers.NextNumber(value), ketmo::RecordValues::Number::kNone);
  }
}

// In this table the three questions nest: an integer is also a decimal number, and a decimal
// number is also number text. The whole text has to fit, so "1e" and "0x10" are refused although
// ParseDouble, following atof, takes a value from them.
TEST(NumberText, IsWhollyADecimalNumberOrAnInfinityOrNaN) {
  const struct {
    const char* text;
    bool decimal;  // IsDecimalNumber
    bool number;   // IsNumberText
    bool integer;  // IsDecimalInteger
  } cases[] = {
      {"1", true, true, true},          {"-12", true, true, true},        {"+2", true, true, true},
      {"-1.5e+003", true, true, false}, {".5", true, true, false},        {"5.", true, true, false},
      {"1E-7", true, true, false},      {"007", true, true, true},        {"1,5", false, false, false},
      {"1x", false, false, false},      {"1..2", false, false, false},    {"0x10", false, false, false},
      {"0x1p3", false, false, false},   {"1e", false, false, false},      {"1e+", false, false, false},
      {".", false, false, false},       {"-", false, false, false},       {"", false, false, false},
      {"+-1", false, false, false},     {"1.5.", false, false, false},    {" 1", false, false, false},
      {"1 ", false, false, false},      {"inf", false, true, false},      {"-Infinity", false, true, false},
      {"NAN", false, true, false},      {"nan(ab_1)", false, true, false}, {"nan(", false, false, false},
      {"infin", false, false, false},   {"nanx", false, false, false},    {"1.#INF", false, false, false},
  };
  for (const auto& c : cases) {
    const size_t length = std::strlen(c.text);
    EXPECT_EQ(ketmo::IsDecimalNumber(c.text, length), c.decimal) << c.text;
    EXPECT_EQ(ketmo::IsNumberText(c.text, length), c.number) << c.text;
    EXPECT_EQ(ketmo::IsDecimalInteger(c.text, length), c.integer) << c.text;
  }
  EXPECT_FALSE(ketmo::IsNumberText("1\0", 2));
  EXPECT_EQ(ketmo::NotAnInteger("2.5"), "'2.5' is not an integer");
  EXPECT_EQ(ketmo::NotAnInteger("1,5"), "'1,5' is not a number");
  // The tab is shown as ?, and the 31 characters are cut to 24: the ? and 23 sevens remain,
  // followed by the dots.
  EXPECT_EQ(ketmo::QuotedValue("\t" + std::string(30, '7')), "'?" + std::string(23, '7') + "...'");
}

}  // namespace
