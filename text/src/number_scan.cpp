#include "number_scan.hpp"

#include <charconv>
#include <limits>
#include <string>

#include "number_text.hpp"

namespace text_layer {

using number_scan_detail::kept_digits;

void long_significand(ScannedNumber& n) {
  n.significand = 0;
  n.scale = 0;
  n.truncated = false;
  n.nonzero = false;
  int kept = 0;
  // Leading zeros carry nothing; past the first 19 significant digits,
  // each integer digit multiplies by ten and a fraction digit only counts
  // when it is not zero.
  auto take = [&](char c, bool fraction) {
    if (c != '0') n.nonzero = true;
    if (!n.nonzero) {
      if (fraction) --n.scale;
      return;
    }
    if (kept < kept_digits) {
      n.significand = n.significand * 10 + static_cast<unsigned>(c - '0');
      ++kept;
      if (fraction) --n.scale;
    } else {
      n.truncated |= (c != '0');
      if (!fraction) ++n.scale;
    }
  };
  for (const char* p = n.mantissa; p < n.integer_end; ++p) take(*p, false);
  if (n.point)
    for (const char* p = n.integer_end + 1; p < n.mantissa_end; ++p) take(*p, true);
}

namespace {

// The decimal exponent of the leading significant digit, plus one: the
// count of significant integer digits, or minus the zeros that follow the
// point before the first significant digit.
long leading_digit_place(const ScannedNumber& n) {
  const char* p = n.mantissa;
  while (p < n.integer_end && *p == '0') ++p;
  if (p < n.integer_end) return n.integer_end - p;
  if (!n.point) return 0;
  const char* f = n.integer_end + 1;
  const char* q = f;
  while (q < n.mantissa_end && *q == '0') ++q;
  return -(q - f);
}

}  // namespace

double to_double_general(const ScannedNumber& n) {
  std::string text;
  if (n.negative) text.push_back('-');
  text.append(n.mantissa, n.mantissa_end);
  if (n.has_exponent) {
    text.push_back('e');
    text.append(IntegerText(n.exponent).view());
  }
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Infinity when the decimal exponent of the leading digit is positive,
    // zero otherwise.
    v = leading_digit_place(n) + n.exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (n.negative) v = -v;
  }
  return v;
}

}  // namespace text_layer
