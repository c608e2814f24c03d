// The number scanner and the real converter of the free-form reader must give
// the nearest double for every accepted text: checked against std::from_chars
// on the same decimal, written in the form from_chars reads.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "text/number_scan.hpp"

namespace {

struct Case {
  const char* text;
  double value;
  int length;  // characters that belong to the number
};

TEST(RealText, AcceptedFormsAndWhereTheNumberEnds) {
  const Case cases[] = {
      {"7", 7.0, 1},
      {"-7.", -7.0, 3},
      {".5", 0.5, 2},
      {"+0.25E+01", 2.5, 9},
      {"1.0D-3", 1.0e-3, 6},
      {"0.1234d+01", 1.234, 10},
      {"0.1234D+01", 1.234, 10},
      {"3e5", 3e5, 3},
      {"1.5-3", 0.0015, 5},
      {"1.5+3", 1500.0, 5},
      {"-0", -0.0, 2},
      {"1.5x", 1.5, 3},
      {"2.675", 2.675, 5},
      {"1e400", INFINITY, 5},
      {"-1e400", -INFINITY, 6},
      {"1e-400", 0.0, 6},
      {"4.9e-324", 4.9e-324, 8},
      {"123456789012345678901234567890", 123456789012345678901234567890.0, 30},
      {"0.000000000000000000000000000001", 1e-30, 32},
  };
  for (const Case& c : cases) {
    double v = -99;
    const char* end = nullptr;
    const char* b = c.text;
    ASSERT_EQ(text_layer::parse_real(b, b + std::strlen(b), v, end), text_layer::RealScan::ok) << c.text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(c.value)) << c.text;
    EXPECT_EQ(end - b, c.length) << c.text;
  }
}

TEST(RealText, Refusals) {
  const struct {
    const char* text;
    text_layer::RealScan scan;
  } cases[] = {
      {"x", text_layer::RealScan::no_number},          {".", text_layer::RealScan::no_number},
      {"-", text_layer::RealScan::no_number},          {"E5", text_layer::RealScan::no_number},
      {".E5", text_layer::RealScan::no_number},        {"1.5E", text_layer::RealScan::exponent_field},
      {"1.5e+", text_layer::RealScan::exponent_field}, {"1.5-", text_layer::RealScan::exponent_field},
      {"1.5Dx", text_layer::RealScan::exponent_field}, {"Inf", text_layer::RealScan::no_number},
  };
  for (const auto& c : cases) {
    double v = 0;
    const char* end = nullptr;
    EXPECT_EQ(text_layer::parse_real(c.text, c.text + std::strlen(c.text), v, end), c.scan) << c.text;
  }
}

// Random decimals of every shape: digit counts from 1 to 25, the point
// anywhere or absent, exponents of every kind; the result must be the
// double that from_chars gives for the same decimal.
TEST(RealText, NearestDoubleForRandomDecimals) {
  std::mt19937_64 rng(20261222);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char letters[] = {'E', 'e', 'D', 'd'};
  for (int n = 0; n < 300000; ++n) {
    std::string text, plain;
    if (pick(0, 3) == 0) text += (pick(0, 1) ? '-' : '+');
    if (!text.empty() && text[0] == '-') plain += '-';
    const int digits = pick(1, 25);
    const int point = pick(-1, digits);
    std::string mantissa;
    for (int d = 0; d < digits; ++d) {
      if (d == point) mantissa += '.';
      mantissa += static_cast<char>('0' + (d == 0 && pick(0, 2) == 0 ? 0 : pick(0, 9)));
    }
    if (point == digits) mantissa += '.';
    text += mantissa;
    plain += mantissa;
    const int kind = pick(0, 2);
    if (kind > 0) {
      const int exponent = pick(0, 3) == 0 ? pick(-330, 310) : pick(-25, 25);
      const std::string digits_text = std::to_string(std::abs(exponent));
      const char sign = exponent < 0 ? '-' : '+';
      if (kind == 1) {
        text += letters[pick(0, 3)];
        if (exponent < 0 || pick(0, 1)) text += sign;
      } else {
        text += sign;  // sign-only exponent, as in "1.5-3"
      }
      text += digits_text;
      plain += 'e';
      plain += std::to_string(exponent);
    }
    double want = 0;
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), want);
    if (res.ec == std::errc::result_out_of_range) continue;  // covered by the table above
    ASSERT_EQ(res.ptr, plain.data() + plain.size()) << plain;
    double got = 0;
    const char* end = nullptr;
    ASSERT_EQ(text_layer::parse_real(text.data(), text.data() + text.size(), got, end),
              text_layer::RealScan::ok)
        << text;
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << text;
  }
}

// The border of the one-rounding path: a significand up to 2^53 and a power
// of ten up to 10^22 take it, one step beyond goes the general way; both
// give the nearest double, with each exponent form and a long mantissa.
TEST(RealText, OneRoundingBorder) {
  const struct {
    const char* text;
    bool one_rounding;
    const char* plain;  // the same decimal as from_chars reads it
  } cases[] = {
      {"9007199254740992", true, "9007199254740992"},
      {"9007199254740993", false, "9007199254740993"},
      {"-9007199254740993", false, "-9007199254740993"},
      {"1e22", true, "1e22"},
      {"1e23", false, "1e23"},
      {"1D23", false, "1e23"},
      {"1.5-23", false, "1.5e-23"},
      {"+4e-22", true, "4e-22"},
      {"4.1e-22", false, "4.1e-22"},
      {"123456789.0123456789123", false, "123456789.0123456789123"},
      {"0.1000000000000000055511151231257827021181583404541015625", false,
       "0.1000000000000000055511151231257827021181583404541015625"},
  };
  for (const auto& c : cases) {
    const auto n = text_layer::scan_number(c.text, c.text + std::strlen(c.text));
    ASSERT_EQ(n.status, text_layer::RealScan::ok) << c.text;
    EXPECT_EQ(text_layer::one_rounding(n), c.one_rounding) << c.text;
    double want = 0;
    std::from_chars(c.plain, c.plain + std::strlen(c.plain), want);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(text_layer::to_double(n)), std::bit_cast<std::uint64_t>(want))
        << c.text;
  }
}

// The parts the integer reader decides on: the digits before any point or
// exponent, the 32-bit range (leading zeros do not count), and what follows
// the mantissa even where no real could be read.
TEST(NumberScan, IntegerPartsAndRange) {
  const struct {
    const char* text;
    bool in_range;
    std::int32_t value;
  } cases[] = {
      {"123", true, 123},
      {"+7", true, 7},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"000000000012", true, 12},
      {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    const auto n = text_layer::scan_number(c.text, c.text + std::strlen(c.text));
    std::int32_t v = 0;
    EXPECT_EQ(text_layer::to_int32(n, v), c.in_range) << c.text;
    if (c.in_range) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  const struct {
    const char* text;
    bool point, exponent_letter;
    text_layer::RealScan status;
  } parts[] = {
      {"5.", true, false, text_layer::RealScan::ok},
      {"5e", false, true, text_layer::RealScan::exponent_field},
      {"e5", false, true, text_layer::RealScan::no_number},
      {"5+3", false, false, text_layer::RealScan::ok},
      {"-.d", true, true, text_layer::RealScan::no_number},
  };
  for (const auto& c : parts) {
    const auto n = text_layer::scan_number(c.text, c.text + std::strlen(c.text));
    EXPECT_EQ(n.point, c.point) << c.text;
    EXPECT_EQ(n.exponent_letter, c.exponent_letter) << c.text;
    EXPECT_EQ(n.status, c.status) << c.text;
  }
}

}  // namespace
