// Free-form reading that succeeds: values, separators, nulls, the slash,
// repeat counts and line ends alike in both dialects, and the end branch.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "free_read_support.hpp"

namespace text_layer {
namespace {

using namespace free_read_support;
using suite_test::ScratchDir;

// ---- successful reads, alike in both dialects ---------------------------------

struct ReadCase {
  const char* name;
  std::string_view input;
  const char* kinds;
  std::vector<double> want;
  // The value that a following one-real call reads; nullopt: that call meets
  // the end of the file.
  std::optional<double> next;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Reads `c` in `dialect` and checks the values and where the next call starts.
void check_read(const ReadCase& c, Dialect dialect) {
  SCOPED_TRACE(dialect_name(dialect));
  Input in(dialect, c.input);
  Vars v(c.kinds);
  EXPECT_TRUE(in.io.read_free(1, v.items, true));
  EXPECT_TRUE(same_values(v.values(), c.want));
  double next = keep;
  const bool read_next = in.io.read_free(1, {next}, true);
  if (c.next) {
    EXPECT_TRUE(read_next);
    EXPECT_EQ(next, *c.next);
  } else {
    EXPECT_FALSE(read_next) << "read " << next;
  }
}

class ReadsInBothDialects : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsInBothDialects, ValuesAndNextStart) {
  check_read(GetParam(), Dialect::compact);
  check_read(GetParam(), Dialect::wide);
}


INSTANTIATE_TEST_SUITE_P(
    LineEnds, ReadsInBothDialects,
    ::testing::Values(ReadCase{"ValuesContinueOnNextLine", "1.0 2.0\n3.0\n4.0\n", "rrr", {1, 2, 3}, 4},
                      ReadCase{
                          "BlankLinesAndTabsSkipped", "\t1\n\n   \n\t 2\t\n\n3\n7\n", "iii", {1, 2, 3}, 7},
                      ReadCase{"CrLfIsALineEnd", "1.5\r\n2.5\r\n\r\n3.5\r\n", "rr", {1.5, 2.5}, 3.5},
                      ReadCase{"CrLfBetweenValues", "1\r\n\r\n  2\r\n9\r\n", "ii", {1, 2}, 9},
                      ReadCase{"LastValueAtLineEndSkipsNothingMore", "1\n2\n", "i", {1}, 2},
                      ReadCase{"LastLineWithoutLineEnd", "1 2", "ii", {1, 2}, std::nullopt},
                      ReadCase{"LastLineWithoutLineEndAfterCrLf", "5\r\n1 2", "ii", {5, 1}, std::nullopt},
                      ReadCase{"SurplusOfTheLineIsLost", "1 2 3 4\n5\n", "ii", {1, 2}, 5},
                      ReadCase{"RestOfLineNeverParsed", "1 2 junk ;*/x 1.5e\n9\n", "ii", {1, 2}, 9},
                      ReadCase{"RestOfLastLineWithoutLineEnd", "1 2 3", "ii", {1, 2}, std::nullopt}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    NullsSlashRepeats, ReadsInBothDialects,
    ::testing::Values(ReadCase{"CommaBetweenValuesIsNull", "1.0,,3.0\n9\n", "rrr", {1, keep, 3}, 9},
                      ReadCase{"LeadingCommaIsNull", ",5\n9\n", "ii", {keep, 5}, 9},
                      ReadCase{"CommasWithBlanks", " , , 5\n9\n", "iii", {keep, keep, 5}, 9},
                      ReadCase{"CommaAfterBlanksIsTheSeparator", "1 ,2\n9\n", "ii", {1, 2}, 9},
                      ReadCase{"CommaEndingTheLineIsTheSeparator", "1,\n2\n9\n", "ii", {1, 2}, 9},
                      ReadCase{"CommaStartingNextLineIsNull", "1\n,2\n9\n", "iii", {1, keep, 2}, 9},
                      ReadCase{"TrailingCommaDiscarded", "1,2,\n9\n", "ii", {1, 2}, 9},
                      ReadCase{"SlashEndsTheCall", "1.0 /\n9\n", "rrr", {1, keep, keep}, 9},
                      ReadCase{"SlashAtStart", "/ 5 6\n9\n", "ii", {keep, keep}, 9},
                      ReadCase{"SlashDirectlyAfterValue", "1.0/2.0\n9\n", "rr", {1, keep}, 9},
                      ReadCase{"SlashAfterComma", "1,/\n9\n", "ii", {1, keep}, 9},
                      ReadCase{"RepeatedValue", "3*2.5\n9\n", "rrr", {2.5, 2.5, 2.5}, 9},
                      ReadCase{"RepeatThenValue", "2*4 5\n9\n", "iii", {4, 4, 5}, 9},
                      ReadCase{"RepeatedNullsThenBlank", "2* 7\n9\n", "rrr", {keep, keep, 7}, 9},
                      ReadCase{"RepeatedNullsAtLineEnd", "2*\n7\n9\n", "rrr", {keep, keep, 7}, 9},
                      ReadCase{"RepeatedNullsThenComma", "2*,5\n9\n", "rrr", {keep, keep, 5}, 9},
                      ReadCase{"RepeatedNullsThenTwoCommas", "2*,,5\n9\n", "rrr", {keep, keep, keep}, 9},
                      ReadCase{"RepeatedNullsThenSlash", "1 2*/ 5\n9\n", "iiii", {1, keep, keep, keep}, 9},
                      ReadCase{"RepeatNeverCarriesOver", "3*7\n9\n", "ii", {7, 7}, 9},
                      ReadCase{"RepeatedNullsNeverCarryOver", "1 5*\n9\n", "ii", {1, keep}, 9},
                      ReadCase{"RepeatAcrossKinds", "2*3 1.5\n9\n", "irr", {3, 3, 1.5}, 9},
                      ReadCase{"RepeatOfOne", "1*8 2\n9\n", "ii", {8, 2}, 9},
                      ReadCase{"RepeatAtTheLimit", "200000000*4\n9\n", "ii", {4, 4}, 9}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    NumberForms, ReadsInBothDialects,
    ::testing::Values(
        ReadCase{"AcceptedRealForms",
                 "7 -7. .5 +0.25E+01 1.0D-3 0.1234d+01 3e5\n",
                 "rrrrrrr",
                 {7, -7, 0.5, 2.5, 0.001, 1.234, 3e5},
                 std::nullopt},
        ReadCase{"ExponentLettersAndSigns",
                 "0.1234D+01 0.1234d1 1.5-3 1.5E3 2.5e-2 -4d2 +6D+0\n",
                 "rrrrrrr",
                 {1.234, 1.234, 0.0015, 1500, 0.025, -400, 6},
                 std::nullopt},
        ReadCase{
            "SignOnlyExponents", "1+2 -1.25-1 5.e1 .5+0\n", "rrrr", {100, -0.125, 50, 0.5}, std::nullopt},
        ReadCase{"Integers",
                 "+7 -12 0042 -2147483648 2147483647\n",
                 "iiiii",
                 {7, -12, 42, -2147483648.0, 2147483647},
                 std::nullopt},
        ReadCase{"IntegerIsAReal", "12 -3\n", "rr", {12, -3}, std::nullopt},
        ReadCase{"NearestReal",
                 "0.1 2.675 0.30000000000000004 123456789012345678901234567890\n",
                 "rrrr",
                 {0.1, 2.675, 0.30000000000000004, 1.2345678901234568e29},
                 std::nullopt},
        // 2^53 + 1 and 1 + 2^-53 are exact halves (to even); a digit far
        // beyond the nineteenth decides the other way.
        ReadCase{"HalvesOfManyDigits",
                 "9007199254740993 9007199254740993.0000000000001 "
                 "1.00000000000000011102230246251565404236316680908203125 "
                 "1.000000000000000111022302462515654042363166809082031251\n",
                 "rrrr",
                 {9007199254740992.0, 9007199254740994.0, 1.0, 1.0000000000000002},
                 std::nullopt},
        ReadCase{"LeadingZeros",
                 "000000000000000000000001.5 0.000000000000000000000000000001 -0.0\n",
                 "rrr",
                 {1.5, 1e-30, 0.0},
                 std::nullopt},
        ReadCase{"Subnormal",
                 "4.9406564584124654e-324 2.2250738585072014E-308\n",
                 "rr",
                 {4.9406564584124654e-324, 2.2250738585072014e-308},
                 std::nullopt},
        ReadCase{"BeyondTheRange",
                 "1e400 -1E400 1E-400 -1d-999 1-400\n",
                 "rrrrr",
                 {inf, -inf, 0, 0, 0},
                 std::nullopt},
        ReadCase{"ValuesSeparatedByCommas", "1,2.5,3\n", "irr", {1, 2.5, 3}, std::nullopt}),
    case_name);

TEST(ReadFree, NegativeZeroKeepsItsSign) {
  Input in(Dialect::compact, "-0.0\n");
  double v = keep;
  in.io.read_free(1, {v});
  EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(std::signbit(v));
}

// A value whose text crosses the end of what the reader holds at once.
TEST(ReadFree, LongValueAcrossTheReadBuffer) {
  for (Dialect d : {Dialect::compact, Dialect::wide}) {
    SCOPED_TRACE(dialect_name(d));
    const std::size_t start = (std::size_t{1} << 20) - 300;
    std::string text = "7" + std::string(start - 1, ' ') + std::string(597, '0') + "1.5 -" +
                       std::string(700, '0') + "42\n9\n";
    Input in(d, text);
    std::int32_t first = 0, third = 0;
    double second = 0;
    in.io.read_free(1, {first, second, third});
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 1.5);
    EXPECT_EQ(third, -42);
    std::int32_t next = 0;
    in.io.read_free(1, {next});
    EXPECT_EQ(next, 9);
  }
}

// The rest of a line longer than what the reader holds at once.
TEST(ReadFree, LongRestOfLineDiscarded) {
  Input in(Dialect::compact, "1 " + std::string(3 << 20, 'x') + "\n9\n");
  std::int32_t a = 0;
  in.io.read_free(1, {a});
  EXPECT_EQ(a, 1);
  in.io.read_free(1, {a});
  EXPECT_EQ(a, 9);
}

// ---- the end branch --------------------------------------------------------------

TEST(ReadFree, EndBranchKeepsTheValuesRead) {
  for (Dialect d : {Dialect::compact, Dialect::wide}) {
    SCOPED_TRACE(dialect_name(d));
    Input in(d, "1.5\n 2\n");
    Vars v("rrrrrrr");
    EXPECT_FALSE(in.io.read_free(1, v.items, true));
    EXPECT_TRUE(same_values(v.values(), {1.5, 2, keep, keep, keep, keep, keep}));
  }
}

TEST(ReadFree, EndBranchAtTheVeryStart) {
  Input in(Dialect::compact, "");
  Vars v("ri");
  EXPECT_FALSE(in.io.read_free(1, v.items, true));
  EXPECT_TRUE(same_values(v.values(), {keep, keep}));
}

TEST(ReadFree, EndBranchBetweenTheValuesOfARecord) {
  Input in(Dialect::compact, "3.25");
  Vars v("ri");
  EXPECT_FALSE(in.io.read_free(1, v.items, true));
  EXPECT_TRUE(same_values(v.values(), {3.25, keep}));
}

}  // namespace
}  // namespace text_layer
