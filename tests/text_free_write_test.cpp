#include "text/free_write.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace text_layer {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string free_record(const std::vector<Value>& values, Dialect dialect) {
  std::string out;
  format_free(out, values, dialect);
  return out;
}

// ---- single values, each as the only value of its record --------------------

struct ValueCase {
  Value value;
  std::string text;  // the record without its line end
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CompactValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(CompactValue, IsWrittenAfterABlank) {
  EXPECT_EQ(free_record({GetParam().value}, Dialect::compact), GetParam().text + "\n");
}

INSTANTIATE_TEST_SUITE_P(Examples, CompactValue,
                         ::testing::Values(ValueCase{1.5, "  1.5"}, ValueCase{0.1, "  0.1"},
                                           ValueCase{-2.25, " -2.25"}, ValueCase{0.0, "  0."},
                                           ValueCase{123.456, "  123.456"},
                                           ValueCase{2.0 / 3.0, "  0.666666667"}, ValueCase{0.015, "  0.015"},
                                           ValueCase{17, " 17"}, ValueCase{-5, " -5"}));

INSTANTIATE_TEST_SUITE_P(Notation, CompactValue,
                         ::testing::Values(ValueCase{100.0, "  100."}, ValueCase{1e20, "  1.E+20"},
                                           ValueCase{1.5e-5, "  1.5E-05"}, ValueCase{1e100, "  1.E+100"},
                                           ValueCase{-1e-300, " -1.E-300"}, ValueCase{0.0001, "  0.0001"},
                                           ValueCase{0.00001, "  1.E-05"},
                                           ValueCase{0.000099999999999, "  0.0001"},
                                           ValueCase{999999999.4, "  999999999."}, ValueCase{1e9, "  1.E+09"},
                                           ValueCase{123456789012.0, "  1.23456789E+11"},
                                           ValueCase{-0.0, "  0."}));

// Halves at the ninth digit go to the even neighbour.
INSTANTIATE_TEST_SUITE_P(Halves, CompactValue,
                         ::testing::Values(ValueCase{999999999.5, "  1.E+09"},
                                           ValueCase{1000000005.0, "  1.E+09"},
                                           ValueCase{1000000015.0, "  1.00000002E+09"}));

INSTANTIATE_TEST_SUITE_P(NonFinite, CompactValue,
                         ::testing::Values(ValueCase{nan, "  NaN"}, ValueCase{inf, "  Infinity"},
                                           ValueCase{-inf, " -Infinity"}));

class WideValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(WideValue, TakesItsColumnsAfterTheRecordBlank) {
  EXPECT_EQ(free_record({GetParam().value}, Dialect::wide), " " + GetParam().text + "\n");
}

INSTANTIATE_TEST_SUITE_P(Examples, WideValue,
                         ::testing::Values(ValueCase{1.5, "  1.5000000000000000     "},
                                           ValueCase{0.1, " 0.10000000000000001     "},
                                           ValueCase{-2.25, " -2.2500000000000000     "},
                                           ValueCase{0.0, "  0.0000000000000000     "},
                                           ValueCase{123.456, "  123.45600000000000     "},
                                           ValueCase{2.0 / 3.0, " 0.66666666666666663     "},
                                           ValueCase{0.015, " 1.49999999999999994E-002"},
                                           ValueCase{0.00001, " 1.00000000000000008E-005"},
                                           ValueCase{1e20, " 1.00000000000000000E+020"},
                                           ValueCase{17, "         17"}, ValueCase{-5, "         -5"}));

INSTANTIATE_TEST_SUITE_P(Forms, WideValue,
                         ::testing::Values(ValueCase{-0.0, " -0.0000000000000000     "},
                                           ValueCase{-0.5, "-0.50000000000000000     "},
                                           ValueCase{99999999999999984.0, "  99999999999999984.     "},
                                           ValueCase{1e17, " 1.00000000000000000E+017"},
                                           ValueCase{0.09999999999999999, " 9.99999999999999917E-002"},
                                           ValueCase{-1e-300, "-1.00000000000000003E-300"},
                                           ValueCase{std::numeric_limits<std::int32_t>::min(),
                                                     "-2147483648"}));

// Halves away from zero: 1 + 2^-17 and 10489 / 2^20 end in a 5 just past the
// last digit kept.
INSTANTIATE_TEST_SUITE_P(Halves, WideValue,
                         ::testing::Values(ValueCase{1.00000762939453125, "  1.0000076293945313     "},
                                           ValueCase{-1.00000762939453125, " -1.0000076293945313     "},
                                           ValueCase{0.01000308990478515625, " 1.00030899047851563E-002"}));

INSTANTIATE_TEST_SUITE_P(NonFinite, WideValue,
                         ::testing::Values(ValueCase{nan, std::string(22, ' ') + "NaN"},
                                           ValueCase{inf, std::string(16, ' ') + "+Infinity"},
                                           ValueCase{-inf, std::string(16, ' ') + "-Infinity"}));

// ---- whole records ---------------------------------------------------------------

struct RecordCase {
  const char* name;
  std::vector<Value> values;
  std::string text;
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

const std::string text_50(50, 'x');
const std::string text_77(77, 'y');
const std::string text_78(78, 'z');
const std::string text_170(170, 'h');

Value text_of(const std::string& text) { return Value(std::string_view(text)); }

std::vector<Value> repeated(Value value, int count) { return std::vector<Value>(count, value); }

std::string repeated_text(const std::string& text, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += text;
  return out;
}

class CompactRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(CompactRecord, FollowsTheLineRule) {
  EXPECT_EQ(free_record(GetParam().values, Dialect::compact), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CompactRecord,
    ::testing::Values(RecordCase{"label and real", {"  w =  ", 90.0}, "   w =    90.\n"},
                      RecordCase{"blank text", {"    "}, "     \n"}, RecordCase{"empty", {}, "\n"},
                      RecordCase{"text after real", {1.5, "ab", 2}, "  1.5ab 2\n"},
                      RecordCase{"long header", {text_of(text_170)}, " " + text_170 + "\n"},
                      RecordCase{"two long texts",
                                 {text_of(text_50), text_of(text_50)},
                                 " " + text_50 + "\n " + text_50 + "\n"},
                      // An integer counts its digits only, so the line may reach 81 columns.
                      RecordCase{"text and integer", {text_of(text_77), -5}, " " + text_77 + " -5\n"},
                      RecordCase{"text and wrapped integer", {text_of(text_78), 5}, " " + text_78 + "\n 5\n"},
                      RecordCase{"integers", repeated(7, 41), repeated_text(" 7", 40) + "\n 7\n"},
                      RecordCase{"reals", repeated(1.5, 16), repeated_text("  1.5", 15) + "\n  1.5\n"},
                      RecordCase{"text after wrap", {text_of(text_78), "ab"}, " " + text_78 + "\n ab\n"}));

class WideRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(WideRecord, SeparatesValuesByOneBlank) {
  EXPECT_EQ(free_record(GetParam().values, Dialect::wide), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, WideRecord,
    ::testing::Values(
        RecordCase{"label and integer", {"CALCULO OBJETO ", 17}, " CALCULO OBJETO           17\n"},
        RecordCase{"joined texts", {"ab", "cd", 1}, " abcd           1\n"},
        RecordCase{"text after number", {1, "ab"}, "           1 ab\n"}, RecordCase{"empty", {}, "\n"},
        RecordCase{"long line", {text_of(text_170), text_of(text_170)}, " " + text_170 + text_170 + "\n"}));

TEST(WideRecord, OfFourRealsIs104Columns) {
  const std::string line = free_record({1.0, -2.0, 1e-30, 3.5}, Dialect::wide);
  EXPECT_EQ(line.size(), 105u);
  EXPECT_EQ(line.back(), '\n');
}

TEST(FreeReal, RendersOneRealWithoutTheRecordBlank) {
  std::string out;
  format_free_real(out, -1.5, Dialect::compact);
  format_free_real(out, 1.5, Dialect::compact);
  EXPECT_EQ(out, "-1.5 1.5");
  out.clear();
  format_free_real(out, 1.5, Dialect::wide);
  EXPECT_EQ(out, "  1.5000000000000000     ");
}

}  // namespace
}  // namespace text_layer
