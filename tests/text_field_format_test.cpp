#include "text/field_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace text_layer {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// ---- single fields -----------------------------------------------------------

struct RealFieldCase {
  char kind;
  int width;
  int digits;
  double value;
  const char* compact;
  const char* wide;
};

std::string render(const RealFieldCase& c, Dialect dialect) {
  std::string out;
  if (c.kind == 'F') {
    format_f_field(out, c.value, c.width, c.digits, dialect);
  } else {
    format_e_field(out, c.value, c.width, c.digits, dialect);
  }
  return out;
}

void PrintTo(const RealFieldCase& c, std::ostream* os) {
  *os << c.kind << c.width << '.' << c.digits << " of " << c.value;
}

class RealField : public ::testing::TestWithParam<RealFieldCase> {};

TEST_P(RealField, RendersInBothDialects) {
  const RealFieldCase& c = GetParam();
  EXPECT_EQ(render(c, Dialect::compact), c.compact);
  EXPECT_EQ(render(c, Dialect::wide), c.wide);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, RealField,
    ::testing::Values(RealFieldCase{'F', 8, 4, 0.5, "  0.5000", "  0.5000"},
                      RealFieldCase{'F', 8, 4, -0.5, " -0.5000", " -0.5000"},
                      RealFieldCase{'F', 8, 4, 3.14159, "  3.1416", "  3.1416"},
                      RealFieldCase{'F', 8, 4, 1234.5678, "********", "********"},
                      RealFieldCase{'F', 14, 2, 1234.5678, "       1234.57", "       1234.57"},
                      RealFieldCase{'F', 8, 0, 1000.0, "   1000.", "   1000."},
                      RealFieldCase{'F', 5, 2, 2.675, " 2.67", " 2.67"},
                      RealFieldCase{'F', 5, 4, 0.5, ".5000", ".5000"},
                      RealFieldCase{'F', 6, 4, -0.5, "-.5000", "-.5000"},
                      RealFieldCase{'F', 4, 4, 0.5, "****", "****"},
                      RealFieldCase{'E', 15, 6, 1.23456789, "   0.123457E+01", "   0.123457E+01"},
                      RealFieldCase{'E', 15, 6, -1.23456789, "  -0.123457E+01", "  -0.123457E+01"},
                      RealFieldCase{'E', 15, 6, 0.0, "   0.000000E+00", "   0.000000E+00"},
                      RealFieldCase{'E', 15, 6, 0.000999999, "   0.999999E-03", "   0.999999E-03"},
                      RealFieldCase{'E', 17, 8, 1.23456789, "   0.12345679E+01", "   0.12345679E+01"}));

INSTANTIATE_TEST_SUITE_P(Overflow, RealField,
                         ::testing::Values(
                             // Only the rounding carries these past the field.
                             RealFieldCase{'F', 7, 2, 9999.995, "*******", "*******"},
                             RealFieldCase{'F', 14, 3, 9999999999.9999, "**************", "**************"},
                             RealFieldCase{'F', 14, 3, 999999999.9994, " 999999999.999", " 999999999.999"},
                             RealFieldCase{'F', 5, 1, 1e300, "*****", "*****"},
                             RealFieldCase{'E', 15, 6, 9.9999999, "   0.100000E+02", "   0.100000E+02"},
                             RealFieldCase{'E', 12, 6, 1.5, "0.150000E+01", "0.150000E+01"},
                             RealFieldCase{'E', 11, 6, 1.5, ".150000E+01", ".150000E+01"},
                             RealFieldCase{'E', 12, 6, -1.5, "-.150000E+01", "-.150000E+01"},
                             RealFieldCase{'E', 11, 6, -1.5, "***********", "***********"},
                             RealFieldCase{'E', 10, 6, 1.5, "**********", "**********"}));

INSTANTIATE_TEST_SUITE_P(
    ThreeDigitExponents, RealField,
    ::testing::Values(RealFieldCase{'E', 15, 6, 1e-120, "   0.100000-119", "   0.100000-119"},
                      RealFieldCase{'E', 15, 6, 1e300, "   0.100000+301", "   0.100000+301"},
                      RealFieldCase{'E', 15, 6, -5e-324, "  -0.494066-323", "  -0.494066-323"},
                      RealFieldCase{'E', 15, 6, 1.7976931348623157e308, "   0.179769+309", "   0.179769+309"},
                      RealFieldCase{'E', 15, 6, 1e99, "   0.100000+100", "   0.100000+100"}));

// Exact halves: to even in compact, away from zero in wide.
INSTANTIATE_TEST_SUITE_P(
    Halves, RealField,
    ::testing::Values(RealFieldCase{'F', 8, 0, 0.5, "      0.", "      1."},
                      RealFieldCase{'F', 8, 0, 1.5, "      2.", "      2."},
                      RealFieldCase{'F', 8, 0, 2.5, "      2.", "      3."},
                      RealFieldCase{'F', 8, 0, -2.5, "     -2.", "     -3."},
                      RealFieldCase{'F', 14, 2, 0.125, "          0.12", "          0.13"},
                      RealFieldCase{'F', 14, 2, 0.375, "          0.38", "          0.38"},
                      RealFieldCase{'F', 8, 1, 99.95, "   100.0", "   100.0"},  // not a half: stored above
                      RealFieldCase{'F', 6, 3, 9.9995, " 9.999", " 9.999"},     // stored below
                      RealFieldCase{'F', 4, 1, 9.75, " 9.8", " 9.8"},
                      RealFieldCase{'F', 4, 1, 9.95, " 9.9", " 9.9"},  // stored below
                      RealFieldCase{'F', 4, 1, 9.25, " 9.2", " 9.3"},
                      RealFieldCase{'F', 4, 1, 99.95, "****", "****"},
                      RealFieldCase{'F', 4, 0, 999.5, "****", "****"},
                      RealFieldCase{'E', 10, 2, 0.125, "  0.12E+00", "  0.13E+00"},
                      RealFieldCase{'E', 10, 1, 25.0, "   0.2E+02", "   0.3E+02"},
                      RealFieldCase{'E', 10, 1, 0.95, "   0.9E+00",
                                    "   0.9E+00"},  // stored below: not a half
                      RealFieldCase{'E', 10, 1, 0.75, "   0.8E+00", "   0.8E+00"},
                      RealFieldCase{'E', 10, 1, 9.5, "   0.1E+02", "   0.1E+02"},
                      RealFieldCase{'E', 10, 2, 995.0, "  0.10E+04", "  0.10E+04"},
                      RealFieldCase{'E', 10, 2, 985.0, "  0.98E+03", "  0.99E+03"}));

// Negative values that round to zero, and negative zero.
INSTANTIATE_TEST_SUITE_P(NegativeZeros, RealField,
                         ::testing::Values(RealFieldCase{'F', 8, 4, -0.00001, "  0.0000", " -0.0000"},
                                           RealFieldCase{'F', 8, 0, -0.4, "      0.", "     -0."},
                                           RealFieldCase{'F', 8, 4, -0.0, "  0.0000", " -0.0000"},
                                           RealFieldCase{'F', 6, 4, -0.00001, "0.0000", "-.0000"},
                                           RealFieldCase{'F', 8, 0, -0.5, "      0.", "     -1."},
                                           RealFieldCase{'E', 15, 6, -0.0, "   0.000000E+00",
                                                         "  -0.000000E+00"}));

INSTANTIATE_TEST_SUITE_P(
    NonFinite, RealField,
    ::testing::Values(RealFieldCase{'F', 14, 7, nan, "           NaN", "           NaN"},
                      RealFieldCase{'F', 3, 1, nan, "NaN", "NaN"}, RealFieldCase{'F', 2, 0, nan, "**", "**"},
                      RealFieldCase{'F', 14, 2, inf, "     +Infinity", "     +Infinity"},
                      RealFieldCase{'F', 9, 2, -inf, "-Infinity", "-Infinity"},
                      RealFieldCase{'F', 8, 4, inf, "    +Inf", "    +Inf"},
                      RealFieldCase{'F', 4, 1, -inf, "-Inf", "-Inf"},
                      RealFieldCase{'F', 3, 1, inf, "***", "***"},
                      RealFieldCase{'E', 15, 6, nan, "            NaN", "            NaN"},
                      RealFieldCase{'E', 15, 6, -inf, "      -Infinity", "      -Infinity"},
                      RealFieldCase{'E', 8, 1, inf, "    +Inf", "    +Inf"}));

struct IntegerFieldCase {
  int width;
  std::int32_t value;
  const char* text;
};

void PrintTo(const IntegerFieldCase& c, std::ostream* os) { *os << 'I' << c.width << " of " << c.value; }

class IntegerField : public ::testing::TestWithParam<IntegerFieldCase> {};

TEST_P(IntegerField, RightAlignsOrFillsWithAsterisks) {
  std::string out;
  format_i_field(out, GetParam().value, GetParam().width);
  EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Examples, IntegerField,
                         ::testing::Values(IntegerFieldCase{6, 42, "    42"},
                                           IntegerFieldCase{3, 1000, "***"}, IntegerFieldCase{3, -99, "-99"},
                                           IntegerFieldCase{3, -100, "***"}, IntegerFieldCase{1, 0, "0"},
                                           IntegerFieldCase{12, std::numeric_limits<std::int32_t>::min(),
                                                            " -2147483648"}));

struct TextFieldCase {
  int width;
  const char* value;
  std::string text;
};

void PrintTo(const TextFieldCase& c, std::ostream* os) {
  *os << 'A' << c.width << " of \"" << c.value << '"';
}

class TextField : public ::testing::TestWithParam<TextFieldCase> {};

TEST_P(TextField, RightAlignsOrCuts) {
  std::string out;
  format_a_field(out, GetParam().value, GetParam().width);
  EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Examples, TextField,
                         ::testing::Values(TextFieldCase{20, "Rsec  ", blanks(14) + "Rsec  "},
                                           TextFieldCase{4, "Rsec  ", "Rsec"}, TextFieldCase{3, "", "   "}));

// ---- parsing -------------------------------------------------------------------

TEST(FieldFormatParse, ExpandsRepeatCountsAndKeepsText) {
  const FieldFormat format = FieldFormat::parse("(F8.0,5F9.4,5E15.6,I3)");
  EXPECT_EQ(format.text, "(F8.0,5F9.4,5E15.6,I3)");
  ASSERT_EQ(format.fields.size(), 12u);
  EXPECT_EQ(format.fields[0].kind, 'F');
  EXPECT_EQ(format.fields[0].width, 8);
  EXPECT_EQ(format.fields[0].digits, 0);
  EXPECT_EQ(format.fields[5].kind, 'F');
  EXPECT_EQ(format.fields[5].digits, 4);
  EXPECT_EQ(format.fields[6].kind, 'E');
  EXPECT_EQ(format.fields[6].width, 15);
  EXPECT_EQ(format.fields[6].digits, 6);
  EXPECT_EQ(format.fields[11].kind, 'I');
  EXPECT_EQ(format.fields[11].width, 3);
}

class MalformedFormat : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedFormat, IsRejected) { EXPECT_THROW(FieldFormat::parse(GetParam()), std::invalid_argument); }

INSTANTIATE_TEST_SUITE_P(Examples, MalformedFormat,
                         ::testing::Values("", "()", "I6", "(I6", "I6)", "(I6,)", "(,I6)", "(I6 ,I6)", "(F8)",
                                           "(F8.)", "(I6.2)", "(A)", "(X6)", "(0I6)", "(I0)", "(F.4)",
                                           "(I6,,I6)", "(2(I6))", "('ab')", "(I99999999999)"));

// ---- whole records -------------------------------------------------------------

struct RecordWidthCase {
  const char* format;
  std::vector<Value> values;
  std::size_t width;
};

void PrintTo(const RecordWidthCase& c, std::ostream* os) {
  *os << c.format << " with " << c.values.size() << (c.values.size() == 1 ? " value" : " values");
}

class RecordWidth : public ::testing::TestWithParam<RecordWidthCase> {};

TEST_P(RecordWidth, IsTheSumOfItsFields) {
  const RecordWidthCase& c = GetParam();
  std::string out;
  format_fields(out, FieldFormat::parse(c.format), c.values, Dialect::compact);
  EXPECT_EQ(out.size(), c.width + 1);
  EXPECT_EQ(out.find('\n'), c.width);
}

INSTANTIATE_TEST_SUITE_P(
    SuiteFormats, RecordWidth,
    ::testing::Values(RecordWidthCase{"(I6,I6,F14.2,F8.4,F14.7,F14.7)", {1, 2, 3.0, 0.5, 1.0, 2.0}, 62},
                      RecordWidthCase{"(F8.0,5F9.4,5E15.6,I3)",
                                      {1.0, 1.0, 2.0, 3.0, 4.0, 5.0, 1.0, 2.0, 3.0, 4.0, 5.0, 7},
                                      131},
                      RecordWidthCase{"(A20,8E15.6)", {"Rsec", 1.0, 2.0, 3.0}, 65},
                      RecordWidthCase{"(A20,8E15.6)", {"Rsec"}, 20},
                      RecordWidthCase{"(A20,4E15.6)", {"R", 1.0, 2.0, 3.0, 4.0}, 80},
                      RecordWidthCase{"(F5.1,F8.2,F8.3,F8.3,E17.8)", {1.0, 2.0, 3.0, 4.0, 5.0}, 46},
                      RecordWidthCase{"(F14.3,F12.6,F9.6,4F7.2,I5,2F11.7,2F12.6)",
                                      {1.0, 2.0, 0.5, 1.0, 2.0, 3.0, 4.0, 6, 0.1, 0.2, 1.0, 2.0},
                                      114}));

TEST(FormatFields, WritesARecordByItsFields) {
  std::string out;
  format_fields(out, FieldFormat::parse("(I6,I6,F14.2,F8.4,F14.7,F14.7)"),
                std::vector<Value>{3, 12, 1234.5678, -0.5, 0.1234567, -2.0}, Dialect::wide);
  EXPECT_EQ(out, "     3    12       1234.57 -0.5000     0.1234567    -2.0000000\n");
}

TEST(FormatFields, StartsANewRecordWhenTheFormatRunsOut) {
  std::string out;
  format_fields(out, FieldFormat::parse("(I3,F6.2)"), std::vector<Value>{1, 1.5, 2, 2.5, 3},
                Dialect::compact);
  EXPECT_EQ(out, "  1  1.50\n  2  2.50\n  3\n");
}

TEST(FormatFields, EndsEveryRecordEvenWithoutValues) {
  std::string out = "x";
  format_fields(out, FieldFormat::parse("(I3)"), {}, Dialect::compact);
  EXPECT_EQ(out, "x\n");
}

TEST(FormatFields, ContinuesALabelledRecordWithABlankLabel) {
  std::vector<Value> values{"Rsec"};
  for (int k = 1; k <= 10; ++k) values.emplace_back(static_cast<double>(k));
  std::string out;
  format_fields(out, FieldFormat::parse("(A20,8E15.6)"), values, Dialect::compact);
  std::string expected = blanks(16) + "Rsec";
  for (int k = 1; k <= 8; ++k) {
    std::string field;
    format_e_field(field, k, 15, 6, Dialect::compact);
    expected += field;
  }
  expected += "\n" + blanks(20) + "   0.900000E+01   0.100000E+02\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(out.find('\n'), 140u);
}

TEST(FormatFields, RendersMismatchedKinds) {
  std::string out;
  // integer to F, real to I, text to F and I.
  format_fields(out, FieldFormat::parse("(F6.1,I4,F5.1,I3)"), std::vector<Value>{7, 2.0, "ab", "abcd"},
                Dialect::compact);
  EXPECT_EQ(out, "   7.0****   ababc\n");
}

TEST(FormatFields, WritesAsterisksForANumberInAFormatOfTextsOnly) {
  std::string out;
  format_fields(out, FieldFormat::parse("(A3)"), std::vector<Value>{"a", 1}, Dialect::compact);
  EXPECT_EQ(out, "  a\n***\n");
}

}  // namespace
}  // namespace text_layer
