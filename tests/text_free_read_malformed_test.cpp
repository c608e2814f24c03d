// Free-form reading of malformed input: the compact report and the wide
// message for each fault, what wide reads where compact stops, and the end
// of the file as an error.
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

// The whole compact report of a free-form read of `in` that stops with
// `first` (the report's first line).
std::string compact_report(const std::string& first, const Input& in) {
  return replace_at(first +
                        "\napparent state: unit 1 named @\n"
                        "last format: list io\n"
                        "lately reading direct formatted external IO\n",
                    in.path);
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
              compact_report(c.compact, in));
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
              compact_report(invalid_number, in));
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
            compact_report("list in: end of file", in));
  EXPECT_TRUE(same_values(v.values(), {1.5, 2, keep}));
}

TEST(ReadFreeCompact, ReadAfterTheLastLineWithoutLineEnd) {
  Input in(Dialect::compact, "1 2");
  std::int32_t a = 0, b = 0;
  in.io.read_free(1, {a, b});
  EXPECT_EQ(report_of(in.io, [&] { in.io.read_free(1, {a}); }),
            compact_report("read start: end of file", in));
}

TEST(ReadFreeCompact, ReadAfterTheEndBranch) {
  Input in(Dialect::compact, "1\n");
  std::int32_t a = 0, b = 0;
  EXPECT_FALSE(in.io.read_free(1, {a, b}, true));
  EXPECT_FALSE(in.io.read_free(1, {a}, true));
  EXPECT_EQ(first_line(report_of(in.io, [&] { in.io.read_free(1, {a}); })), "read start: end of file");
}

}  // namespace
}  // namespace text_layer
