// Free-form reading, header lines, the open modes and the error reports of
// the text layer, on files written into a scratch directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "program_runner.hpp"
#include "text/field_format.hpp"
#include "text/text_layer.hpp"

namespace text_layer {
namespace {

using suite_test::ScratchDir;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// What every variable holds before a read; a null value leaves it so.
constexpr double keep = -99;

const char* dialect_name(Dialect d) { return d == Dialect::compact ? "compact" : "wide"; }

// A layer of one dialect with `content` open on unit 1 as an existing file.
struct Input {
  Input(Dialect dialect, std::string_view content) : io(dialect) {
    dir.write("in.txt", content);
    path = (dir.path() / "in.txt").string();
    io.open_existing(1, path);
  }
  ScratchDir dir;
  TextLayer io;
  std::string path;
};

// The variables of one read_free call, by kind: 'i' integer, 'r' real.
struct Vars {
  explicit Vars(std::string_view kinds)
      : ints(kinds.size(), static_cast<std::int32_t>(keep)), reals(kinds.size(), keep) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      kind.push_back(kinds[k]);
      if (kinds[k] == 'i') {
        items.emplace_back(ints[k]);
      } else {
        items.emplace_back(reals[k]);
      }
    }
  }
  std::vector<double> values() const {
    std::vector<double> v;
    for (std::size_t k = 0; k < kind.size(); ++k) v.push_back(kind[k] == 'i' ? ints[k] : reals[k]);
    return v;
  }
  std::string kind;
  std::vector<std::int32_t> ints;
  std::vector<double> reals;
  std::vector<ReadItem> items;
};

// Equal values, with not-a-number equal to itself.
::testing::AssertionResult same_values(const std::vector<double>& got, const std::vector<double>& want) {
  bool ok = got.size() == want.size();
  for (std::size_t k = 0; ok && k < got.size(); ++k)
    ok = (std::isnan(got[k]) && std::isnan(want[k])) || got[k] == want[k];
  if (ok) return ::testing::AssertionSuccess();
  auto show = [](const std::vector<double>& v) {
    std::string s;
    for (double x : v) s += " " + std::to_string(x);
    return s;
  };
  return ::testing::AssertionFailure() << "got" << show(got) << ", want" << show(want);
}

// The report of the error that `read` raises, or a note that none came.
std::string report_of(TextLayer& io, const std::function<void()>& read) {
  try {
    read();
  } catch (const TextError& e) {
    return io.error_report(e);
  }
  return "(no error)";
}

std::string replace_at(std::string text, const std::string& path) {
  for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + path.size()))
    text.replace(at, 1, path);
  return text;
}

std::string first_line(const std::string& report) { return report.substr(0, report.find('\n')); }

std::string second_line(const std::string& report) {
  auto a = report.find('\n');
  if (a == std::string::npos) return report;
  auto b = report.find('\n', a + 1);
  return report.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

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

auto case_name = [](const auto& info) { return std::string(info.param.name); };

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

// ---- compact and wide answers to malformed input ---------------------------------

struct MalformedCase {
  const char* name;
  std::string_view input;
  const char* kinds;
  const char* compact;  // the compact report's first line; nullptr: compact reads it
  const char* wide;     // the wide report's message
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, CompactReportAndWideMessage) {
  const MalformedCase& c = GetParam();
  if (c.compact) {
    Input in(Dialect::compact, c.input);
    Vars v(c.kinds);
    EXPECT_EQ(report_of(in.io, [&] { in.io.read_free(1, v.items); }),
              replace_at(std::string(c.compact) + "\napparent state: unit 1 named @\n"
                                                  "last format: list io\n"
                                                  "lately reading direct formatted external IO\n",
                         in.path));
  }
  {
    Input in(Dialect::wide, c.input);
    Vars v(c.kinds);
    EXPECT_EQ(second_line(report_of(in.io, [&] { in.io.read_free(1, v.items); })),
              std::string("Run-time error: ") + c.wide);
  }
}

constexpr const char* invalid_number = "invalid number: incomprehensible list input";
constexpr const char* invalid_integer = "invalid integer: read unexpected character";
constexpr const char* exponent_field = "exponent field: incomprehensible list input";
constexpr const char* bad_repetition = "bad repetition count: incomprehensible list input";
constexpr const char* integer_overflow = "integer overflow: value outside the 32-bit integer range";

INSTANTIATE_TEST_SUITE_P(
    NoNumber, Malformed,
    ::testing::Values(
        MalformedCase{"Letters", "abc\n", "r", invalid_number, "Bad real number in item 1 of list input"},
        MalformedCase{"LetterSecond", "1 x\n", "ir", invalid_number,
                      "Bad real number in item 2 of list input"},
        MalformedCase{"LetterForInteger", "1 2 x\n", "iii", invalid_number,
                      "Bad integer for item 3 in list input"},
        MalformedCase{"LonePoint", ".\n", "r", invalid_number, "Bad real number in item 1 of list input"},
        MalformedCase{"LoneSign", "-\n", "r", invalid_number, "Bad real number in item 1 of list input"},
        MalformedCase{"LoneSignForInteger", "+\n", "i", invalid_number,
                      "Bad integer for item 1 in list input"},
        MalformedCase{"ExponentWithoutMantissa", "e5\n", "r", invalid_number,
                      "Bad real number in item 1 of list input"},
        MalformedCase{"PointAndSign", "-.e1\n", "r", invalid_number,
                      "Bad real number in item 1 of list input"},
        MalformedCase{"StrayAfterNumberStartsNextValue", "1.5x 2\n", "rr", invalid_number,
                      "Bad real number in item 1 of list input"},
        MalformedCase{"StrayAfterIntegerStartsNextValue", "7x 8\n", "ii", invalid_number,
                      "Bad integer for item 1 in list input"},
        MalformedCase{"StrayAfterRepeatedValue", "2*1.5x 2\n", "rrr", invalid_number,
                      "Bad real number in item 1 of list input"},
        MalformedCase{"SecondPointStartsNextValue", "1.5.3 2\n", "rr", invalid_number,
                      "Bad real number in item 1 of list input"},
        MalformedCase{"SignAfterIntegerStartsNextValue", "7-3\n", "ii", invalid_number,
                      "Bad integer for item 1 in list input"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    BadParts, Malformed,
    ::testing::Values(MalformedCase{"PointInInteger", "2 1.0\n", "ii", invalid_integer,
                                    "Bad integer for item 2 in list input"},
                      MalformedCase{"ExponentInInteger", "1e5\n", "i", invalid_integer,
                                    "Bad integer for item 1 in list input"},
                      MalformedCase{"DExponentInInteger", "12d0\n", "i", invalid_integer,
                                    "Bad integer for item 1 in list input"},
                      MalformedCase{"TrailingPointInInteger", "12.\n", "i", invalid_integer,
                                    "Bad integer for item 1 in list input"},
                      MalformedCase{"ExponentLetterAlone", "1.5e\n", "r", exponent_field,
                                    "Bad real number in item 1 of list input"},
                      MalformedCase{"ExponentSignAlone", "1 1.5d+\n", "rr", exponent_field,
                                    "Bad real number in item 2 of list input"},
                      MalformedCase{"SignOnlyExponentWithoutDigits", "1.5-\n", "r", exponent_field,
                                    "Bad real number in item 1 of list input"},
                      MalformedCase{"ExponentLetterThenLetter", "2.0ex\n", "r", exponent_field,
                                    "Bad real number in item 1 of list input"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    RepeatCounts, Malformed,
    ::testing::Values(MalformedCase{"ZeroRepeat", "0*5\n", "r", bad_repetition,
                                    "Zero repeat count in item 1 of list input"},
                      MalformedCase{"ZeroRepeatOfNulls", "1 2 0*\n", "iii", bad_repetition,
                                    "Zero repeat count in item 3 of list input"},
                      MalformedCase{"RepeatJustAboveTheLimitWide", "200000001*1\n", "i", nullptr,
                                    "Repeat count overflow in item 1 of list input"},
                      MalformedCase{"RepeatAboveTheLimitWide", "300000000000000000000*1\n", "i", nullptr,
                                    "Repeat count overflow in item 1 of list input"},
                      // No digits before the asterisk, or a sign: compact's repetition
                      // error, a malformed value in wide.
                      MalformedCase{"RepeatWithoutDigits", "*5\n", "r", bad_repetition,
                                    "Bad real number in item 1 of list input"},
                      MalformedCase{"AsteriskAlone", "1 *\n", "ii", bad_repetition,
                                    "Bad integer for item 2 in list input"},
                      MalformedCase{"RepeatWithPlus", "+2*5\n", "r", bad_repetition,
                                    "Bad real number in item 1 of list input"},
                      MalformedCase{"RepeatWithMinus", "-2*5\n", "i", bad_repetition,
                                    "Bad integer for item 1 in list input"}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    IntegerRange, Malformed,
    ::testing::Values(MalformedCase{"AboveInt32", "2147483648\n", "i", integer_overflow,
                                    "Integer overflow while reading item 1"},
                      MalformedCase{"BelowInt32", "1 -2147483649\n", "ii", integer_overflow,
                                    "Integer overflow while reading item 2"},
                      MalformedCase{"BeyondInt64", "99999999999999999999999\n", "i", integer_overflow,
                                    "Integer overflow while reading item 1"},
                      MalformedCase{"RepeatedBeyondInt32", "2*4294967296\n", "ii", integer_overflow,
                                    "Integer overflow while reading item 1"}),
    case_name);

// Compact stops where wide reads.
struct WideOnlyCase {
  const char* name;
  std::string_view input;
  const char* kinds;
  std::vector<double> wide;
};

void PrintTo(const WideOnlyCase& c, std::ostream* os) { *os << c.name; }

class WideReadsCompactStops : public ::testing::TestWithParam<WideOnlyCase> {};

TEST_P(WideReadsCompactStops, Both) {
  const WideOnlyCase& c = GetParam();
  {
    Input in(Dialect::compact, c.input);
    Vars v(c.kinds);
    EXPECT_EQ(report_of(in.io, [&] { in.io.read_free(1, v.items); }),
              replace_at(std::string(invalid_number) + "\napparent state: unit 1 named @\n"
                                                       "last format: list io\n"
                                                       "lately reading direct formatted external IO\n",
                         in.path));
  }
  {
    Input in(Dialect::wide, c.input);
    Vars v(c.kinds);
    EXPECT_TRUE(in.io.read_free(1, v.items));
    EXPECT_TRUE(same_values(v.values(), c.wide));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideReadsCompactStops,
    ::testing::Values(WideOnlyCase{"Semicolon", "1.0;2.0\n", "rr", {1, 2}},
                      WideOnlyCase{"SemicolonsAsNulls", "1;;3\n", "rrr", {1, keep, 3}},
                      WideOnlyCase{"LeadingSemicolon", ";5\n", "ii", {keep, 5}},
                      WideOnlyCase{
                          "InfinityAndNaN", "inf -Infinity NaN +INF\n", "rrrr", {inf, -inf, nan, inf}},
                      WideOnlyCase{"LoneCarriageReturn", "1.0\r2.0\n", "rr", {1, 2}},
                      WideOnlyCase{"LoneCarriageReturnFirst", "\r5\n", "i", {5}},
                      WideOnlyCase{"LoneCarriageReturnBeforeComma", "1.0\r,2.0\n", "rr", {1, 2}}),
    case_name);

// Compact accepts the number before a stray character when it is the call's
// last value; wide refuses it.
TEST(ReadFree, StrayCharacterAfterTheLastValue) {
  struct Case {
    std::string_view input;
    const char* kinds;
    std::vector<double> compact;
    const char* wide;
  };
  for (const Case& c : {Case{"1.5x\n9\n", "r", {1.5}, "Bad real number in item 1 of list input"},
                        Case{"1 7x 8\n9\n", "ii", {1, 7}, "Bad integer for item 2 in list input"},
                        Case{"2*3.5z\n9\n", "rr", {3.5, 3.5}, "Bad real number in item 1 of list input"},
                        Case{"1.5E5.3\n9\n", "r", {1.5e5}, "Bad real number in item 1 of list input"}}) {
    SCOPED_TRACE(c.input);
    {
      Input in(Dialect::compact, c.input);
      Vars v(c.kinds);
      in.io.read_free(1, v.items);
      EXPECT_TRUE(same_values(v.values(), c.compact));
      std::int32_t next = 0;
      in.io.read_free(1, {next});
      EXPECT_EQ(next, 9);
    }
    {
      Input in(Dialect::wide, c.input);
      Vars v(c.kinds);
      EXPECT_EQ(second_line(report_of(in.io, [&] { in.io.read_free(1, v.items); })),
                std::string("Run-time error: ") + c.wide);
    }
  }
}

// A carriage return without its line feed, where a value should begin.
// Compact has no limit on a repeat count: the surplus of a count larger than
// the call's variables is lost like the rest of the line.
TEST(ReadFreeCompact, RepeatCountBeyondWidesLimit) {
  for (const char* text : {"200000001*4\n9\n", "300000000000000000000*4\n9\n"}) {
    Input in(Dialect::compact, text);
    std::int32_t a = 0, b = 0, next = 0;
    ASSERT_TRUE(in.io.read_free(1, {a, b})) << text;
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 4);
    ASSERT_TRUE(in.io.read_free(1, {next}));
    EXPECT_EQ(next, 9);
  }
}

TEST(ReadFreeCompact, LoneCarriageReturnIsAnInvalidNumber) {
  for (std::string_view text :
       {std::string_view("1.0\r2.0\n"), std::string_view("\r5\n"), std::string_view("1\r\r\n2\n")}) {
    Input in(Dialect::compact, text);
    double a = keep, b = keep;
    EXPECT_EQ(first_line(report_of(in.io, [&] { in.io.read_free(1, {a, b}); })), invalid_number);
  }
}

TEST(ReadFreeCompact, InfinityAndNaNAreInvalidNumbers) {
  for (const char* text : {"Inf\n", "Infinity\n", "NaN\n", "-inf\n"}) {
    SCOPED_TRACE(text);
    Input in(Dialect::compact, text);
    double v = keep;
    EXPECT_EQ(first_line(report_of(in.io, [&] { in.io.read_free(1, {v}); })), invalid_number);
  }
}

// ---- end of file as an error ------------------------------------------------------

TEST(ReadFreeCompact, EndOfFileInsideACall) {
  Input in(Dialect::compact, "1.5 2\n\n");
  Vars v("rrr");
  EXPECT_EQ(report_of(in.io, [&] { in.io.read_free(1, v.items); }),
            replace_at("list in: end of file\n"
                       "apparent state: unit 1 named @\n"
                       "last format: list io\n"
                       "lately reading direct formatted external IO\n",
                       in.path));
  EXPECT_TRUE(same_values(v.values(), {1.5, 2, keep}));
}

TEST(ReadFreeCompact, ReadAfterTheLastLineWithoutLineEnd) {
  Input in(Dialect::compact, "1 2");
  std::int32_t a = 0, b = 0;
  in.io.read_free(1, {a, b});
  EXPECT_EQ(report_of(in.io, [&] { in.io.read_free(1, {a}); }),
            replace_at("read start: end of file\n"
                       "apparent state: unit 1 named @\n"
                       "last format: list io\n"
                       "lately reading direct formatted external IO\n",
                       in.path));
}

TEST(ReadFreeCompact, ReadAfterTheEndBranch) {
  Input in(Dialect::compact, "1\n");
  std::int32_t a = 0, b = 0;
  EXPECT_FALSE(in.io.read_free(1, {a, b}, true));
  EXPECT_FALSE(in.io.read_free(1, {a}, true));
  EXPECT_EQ(first_line(report_of(in.io, [&] { in.io.read_free(1, {a}); })), "read start: end of file");
}

// ---- header lines -----------------------------------------------------------------

std::string digits_of_columns(std::size_t n) {
  std::string s;
  for (std::size_t c = 1; c <= n; ++c) s += static_cast<char>('0' + c % 10);
  return s;
}

struct HeaderCase {
  const char* name;
  std::string line;  // with its line end
  std::string compact;
  std::string wide;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderLine : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderLine, TextOfEachDialectAndNextLine) {
  const HeaderCase& c = GetParam();
  for (Dialect d : {Dialect::compact, Dialect::wide}) {
    SCOPED_TRACE(dialect_name(d));
    Input in(d, c.line + "5 6\n");
    const std::string text = in.io.read_text_line(1);
    EXPECT_EQ(text, d == Dialect::compact ? c.compact : c.wide);
    EXPECT_EQ(text.size(), 50u);
    std::int32_t a = 0, b = 0;
    in.io.read_free(1, {a, b});
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
  }
}

const std::string tens = "1234567890";
const std::string from27 = "78901234567890123456789012345678901234567890123456";  // columns 27 to 76

INSTANTIATE_TEST_SUITE_P(
    Lengths, HeaderLine,
    ::testing::Values(
        HeaderCase{"Empty", "\n", std::string(50, ' '), std::string(50, ' ')},
        HeaderCase{"TenCharacters", tens + "\n", std::string(50, ' '), tens + std::string(40, ' ')},
        HeaderCase{"SixtyCharacters", digits_of_columns(60) + "\n",
                   "7890123456789012345678901234567890" + std::string(16, ' '),
                   tens + tens + tens + tens + tens},
        HeaderCase{"NinetyCharacters", digits_of_columns(90) + "\n", from27, from27},
        HeaderCase{"SeventySixCharacters", digits_of_columns(76) + "\n", from27, from27},
        HeaderCase{"FiftyCharacters", digits_of_columns(50) + "\n",
                   "789012345678901234567890" + std::string(26, ' '), digits_of_columns(50)},
        HeaderCase{"CrLf", digits_of_columns(30) + "\r\n", "7890" + std::string(46, ' '),
                   digits_of_columns(30) + std::string(20, ' ')},
        HeaderCase{"LoneCarriageReturnIsText", "ab\rcd\n", std::string(50, ' '),
                   "ab\rcd" + std::string(45, ' ')},
        HeaderCase{"ValuesAreNotRead", "  1.5  2.5  3,,/ x\n", std::string(50, ' '),
                   "  1.5  2.5  3,,/ x" + std::string(32, ' ')},
        HeaderCase{"LongLine", std::string(5000, 'x') + "\n", std::string(50, 'x'), std::string(50, 'x')},
        HeaderCase{"LineLongerThanTheReadBuffer", std::string(3 << 20, 'y') + "\r\n", std::string(50, 'y'),
                   std::string(50, 'y')}),
    case_name);

TEST(ReadTextLine, LastLineWithoutLineEndThenReadStart) {
  Input in(Dialect::compact, "only line");
  in.io.read_text_line(1);
  EXPECT_EQ(report_of(in.io, [&] { in.io.read_text_line(1); }),
            replace_at("read start: end of file\n"
                       "apparent state: unit 1 named @\n"
                       "last format: (A76)\n"
                       "lately reading sequential formatted external IO\n",
                       in.path));
}

TEST(ReadTextLine, FreeReadAfterLastHeaderLineWithoutLineEnd) {
  Input in(Dialect::compact, "first\nsecond");
  in.io.read_text_line(1);
  in.io.read_text_line(1);
  double t = 0;
  EXPECT_FALSE(in.io.read_free(1, {t}, true));
  EXPECT_EQ(first_line(report_of(in.io, [&] { in.io.read_free(1, {t}); })), "read start: end of file");
}

TEST(ReadTextLine, EndOfFile) {
  Input in(Dialect::compact, "one\n");
  in.io.read_text_line(1);
  EXPECT_EQ(report_of(in.io, [&] { in.io.read_text_line(1); }),
            replace_at("fmt: end of file\n"
                       "apparent state: unit 1 named @\n"
                       "last format: (A76)\n"
                       "lately reading sequential formatted external IO\n",
                       in.path));
}

TEST(ReadTextLine, FreeReadContinuesAfterHeaders) {
  Input in(Dialect::compact, "h1 1 2 3\r\nh2\n0.0 2\n");
  in.io.read_text_line(1);
  in.io.read_text_line(1);
  double t = keep;
  std::int32_t n = 0;
  ASSERT_TRUE(in.io.read_free(1, {t, n}, true));
  EXPECT_EQ(t, 0.0);
  EXPECT_EQ(n, 2);
}

// ---- the compact report's state words and format ------------------------------------

// A run's steps before its error, with the report expected ("@" is the input
// file's path).
struct StateCase {
  const char* name;
  std::function<void(TextLayer&, const std::string& input, const std::string& output)> steps;
  const char* report;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class CompactState : public ::testing::TestWithParam<StateCase> {};

TEST_P(CompactState, WholeReport) {
  const StateCase& c = GetParam();
  ScratchDir dir;
  dir.write("in.txt", "7 head\n1 2\nx\n");
  const std::string input = (dir.path() / "in.txt").string();
  const std::string output = (dir.path() / "out.txt").string();
  TextLayer io(Dialect::compact);
  EXPECT_EQ(report_of(io, [&] { c.steps(io, input, output); }), replace_at(c.report, input));
}

const FieldFormat int_format = FieldFormat::parse("(I6)");

INSTANTIATE_TEST_SUITE_P(
    Tracking, CompactState,
    ::testing::Values(StateCase{"FirstOpen",
                                [](TextLayer& io, const std::string&, const std::string&) {
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "lately writing direct unformatted external IO\n"},
                      StateCase{"OpenAfterFreeWrite",
                                [](TextLayer& io, const std::string&, const std::string& out) {
                                  io.open_append(2, out);
                                  io.write_free(2, {"x"});
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "last format: list io\n"
                                "lately writing direct formatted external IO\n"},
                      StateCase{"OpenAfterCompletedFieldWrite",
                                [](TextLayer& io, const std::string&, const std::string& out) {
                                  io.open_append(2, out);
                                  io.write_free(2, {"x"});
                                  io.write_fields(2, int_format, {42});
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "lately writing sequential formatted external IO\n"},
                      StateCase{"OpenAfterFreeRead",
                                [](TextLayer& io, const std::string& in, const std::string&) {
                                  io.open_existing(1, in);
                                  std::int32_t a = 0;
                                  io.read_free(1, {a});
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "last format: list io\n"
                                "lately reading direct formatted external IO\n"},
                      StateCase{"OpenAfterCompletedHeaderRead",
                                [](TextLayer& io, const std::string& in, const std::string&) {
                                  io.open_existing(1, in);
                                  io.read_text_line(1);
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "lately reading sequential formatted external IO\n"},
                      StateCase{"FreeReadAfterHeaderRead",
                                [](TextLayer& io, const std::string& in, const std::string&) {
                                  io.open_existing(1, in);
                                  io.read_text_line(1);
                                  std::int32_t a = 0, b = 0;
                                  io.read_free(1, {a, b});
                                  io.read_free(1, {a});
                                },
                                "invalid number: incomprehensible list input\n"
                                "apparent state: unit 1 named @\n"
                                "last format: list io\n"
                                "lately reading sequential formatted external IO\n"},
                      StateCase{"FreeReadAfterFieldWrite",
                                [](TextLayer& io, const std::string& in, const std::string& out) {
                                  io.open_existing(1, in);
                                  io.open_append(2, out);
                                  io.write_fields(2, int_format, {42});
                                  std::int32_t a = 0, b = 0;
                                  io.read_free(1, {a, b});
                                },
                                "invalid number: incomprehensible list input\n"
                                "apparent state: unit 1 named @\n"
                                "last format: list io\n"
                                "lately reading sequential formatted external IO\n"},
                      StateCase{"OpenAfterReadThenWrite",
                                [](TextLayer& io, const std::string& in, const std::string& out) {
                                  io.open_existing(1, in);
                                  io.read_text_line(1);
                                  io.open_append(2, out);
                                  io.write_free(2, {1.5});
                                  io.open_default(4, "/");
                                },
                                "open: Is a directory\n"
                                "apparent state: unit 4 named /\n"
                                "last format: list io\n"
                                "lately writing sequential formatted external IO\n"}),
    case_name);

// ---- the wide report ------------------------------------------------------------------

TEST(WideReport, WholeReports) {
  {
    Input in(Dialect::wide, "1 2\n3 x\n");
    in.io.set_program_name("eccpeaks");
    std::int32_t a = 0, b = 0;
    in.io.read_free(1, {a, b});
    EXPECT_EQ(report_of(in.io,
                        [&] {
                          in.io.read_free(1, {a, b});
                        }),
              replace_at("At read_free in eccpeaks (unit = 1, file = '@', line 2)\n"
                         "Run-time error: Bad integer for item 2 in list input\n",
                         in.path));
  }
  {
    Input in(Dialect::wide, "head\n");
    in.io.set_program_name("incpeaks");
    in.io.read_text_line(1);
    EXPECT_EQ(report_of(in.io, [&] { in.io.read_text_line(1); }),
              replace_at("At read_text_line in incpeaks (unit = 1, file = '@', line 2)\n"
                         "Run-time error: End of file\n",
                         in.path));
  }
  {
    TextLayer io(Dialect::wide);
    io.set_program_name("eccpeaks");
    EXPECT_EQ(report_of(io, [&] { io.open_default(1, "/"); }),
              "At open_default in eccpeaks (unit = 1, file = '/')\n"
              "Run-time error: '/' is a directory\n");
  }
}

TEST(WideReport, EndOfFileAfterLastLineWithoutLineEnd) {
  Input in(Dialect::wide, "1.5 2.5");
  double a = 0, b = 0;
  in.io.read_free(1, {a, b});
  EXPECT_EQ(second_line(report_of(in.io, [&] { in.io.read_free(1, {a}); })), "Run-time error: End of file");
}

// ---- open modes -------------------------------------------------------------------------

TEST(OpenDefault, CreatesAMissingFileEmpty) {
  ScratchDir dir;
  const std::string path = (dir.path() / "orbitas.sal").string();
  TextLayer io(Dialect::compact);
  io.open_default(1, path);
  ASSERT_TRUE(dir.exists("orbitas.sal"));
  EXPECT_EQ(dir.read("orbitas.sal"), "");
  EXPECT_EQ(report_of(io, [&] { io.read_text_line(1); }),
            "fmt: end of file\n"
            "apparent state: unit 1 named " +
                path +
                "\n"
                "last format: (A76)\n"
                "lately reading sequential formatted external IO\n");
}

TEST(OpenDefault, ReadsAnExistingFileFromItsStart) {
  ScratchDir dir;
  dir.write("orbitas.sal", "3 4\n");
  TextLayer io(Dialect::compact);
  io.open_default(1, (dir.path() / "orbitas.sal").string());
  std::int32_t a = 0, b = 0;
  io.read_free(1, {a, b});
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(dir.read("orbitas.sal"), "3 4\n");
}

TEST(OpenExisting, ReopenStartsOver) {
  ScratchDir dir;
  dir.write("in.txt", "1\n2\n");
  const std::string path = (dir.path() / "in.txt").string();
  TextLayer io(Dialect::compact);
  std::int32_t a = 0;
  for (int pass = 0; pass < 2; ++pass) {
    io.open_existing(1, path);
    io.read_free(1, {a});
    EXPECT_EQ(a, 1);
    io.close_unit(1);
  }
}

TEST(OpenAppend, ContinuesALastLineWithoutLineEnd) {
  ScratchDir dir;
  dir.write("out.txt", "first line\nlast without end");
  const std::string path = (dir.path() / "out.txt").string();
  TextLayer io(Dialect::compact);
  io.open_append(2, path);
  io.write_free(2, {"more"});
  io.close_unit(2);
  EXPECT_EQ(dir.read("out.txt"), "first line\nlast without end more\n");
}

TEST(OpenAppend, SecondRunFollowsTheFirst) {
  ScratchDir dir;
  const std::string path = (dir.path() / "out.txt").string();
  for (int run = 1; run <= 2; ++run) {
    TextLayer io(Dialect::compact);
    io.open_append(2, path);
    io.write_free(2, {"run", run});
    EXPECT_EQ(io.stop_program(), 0);
  }
  EXPECT_EQ(dir.read("out.txt"), " run 1\n run 2\n");
}

}  // namespace
}  // namespace text_layer
