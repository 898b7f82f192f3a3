/*
 * Checks how lines are split into tokens at spaces, tabs and commas, through a table of lines and
 * a few single cases. The split stores the token texts but counts only tokens that a separator
 * follows, so a line's last word may be stored yet not counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/split_line.h"

namespace {

struct SplitCase {
  std::string line;
  int maximum;
  int expected;
  std::vector<std::string> fields;  // the fields that must hold these texts
};

TEST(SplitLine, CountsTokensFollowedByASeparator) {
  // Seventeen letters with a maximum of 20 still count 14, so the count has a ceiling of its own.
  // A carriage return is no separator and stays in its token.
  const SplitCase cases[] = {
      {"vertex 1.5 2 3", 6, 3, {"vertex", "1.5", "2", "3"}},
      {"1 2 3,", 11, 3, {"1", "2", "3", ""}},
      {"", 6, 0, {""}},
      {"   \t,,  ", 6, 0, {""}},
      {"  facet\tnormal,0 ,0", 6, 3, {"facet", "normal", "0", "0"}},
      {"a b c d e f g h i", 6, 6, {"a", "b", "c", "d", "e", "f", "g", ""}},
      {"0 1 2 3 -1 ", 11, 5, {"0", "1", "2", "3", "-1", ""}},
      {"endloop\r", 6, 0, {"endloop\r"}},
      {"a b c d e f g h i j k l m n o p q", 20, 14, {"a"}},
  };
  for (const SplitCase& c : cases) {
    TokenArea area;
    EXPECT_EQ(SplitLine(c.line.c_str(), area, c.maximum), c.expected) << "'" << c.line << "'";
    for (size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(area.fields[i], c.fields[i]) << c.line << " field " << i;
  }
}

TEST(SplitLine, CutsLongTokensAndClearsFieldsOfEarlierLines) {
  TokenArea area;
  const std::string longToken(250, '7');
  // The tail of the cut token must not spill over: the next field is "2".
  EXPECT_EQ(SplitLine(("vertex " + longToken + " 2 3").c_str(), area, 6), 3);
  EXPECT_EQ(std::string(area.fields[1]), std::string(99, '7'));
  EXPECT_EQ(std::string(area.fields[2]), "2");

  // A shorter line leaves no value of the longer one behind.
  EXPECT_EQ(SplitLine("vertex 5", area, 6), 1);
  EXPECT_EQ(std::string(area.fields[1]), "5");
  EXPECT_EQ(std::string(area.fields[2]), "");
  EXPECT_EQ(std::string(area.fields[3]), "");
}

TEST(SplitLineSpans, ANulEndsTheLine) {
  const char line[] = "vertex 1 2\0 3 4 ";
  ketmo::TokenSpan spans[kTokenFields + 1];
  // The length passed reaches beyond the embedded NUL, so only the NUL can end the line. It is no
  // separator, so "2" is stored but not counted.
  EXPECT_EQ(ketmo::SplitLineSpans(line, sizeof line - 1, spans, 6), 2);
  EXPECT_EQ(std::string(spans[2].text, spans[2].length), "2");
  EXPECT_EQ(spans[3].length, 0u);
}

TEST(FirstTokenStartsWith, IgnoresCaseAndIndentationButNotOtherWords) {
  const struct {
    const char* line;
    bool facet;
  } cases[] = {
      {"facet normal 0 0 1", true}, {"   FACET", true},  {",\tFacetNormal", true}, {"facets", true},
      {"face", false},              {"endfacet", false}, {"", false},            {"fa cet", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ketmo::FirstTokenStartsWith(c.line, std::string(c.line).size(), "facet", 5), c.facet) << c.line;
  }
}

}  // namespace
