#include "real_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace text_layer {

namespace {

using real_text_detail::exact_pow10;
using real_text_detail::is_digit;

// A decimal that from_chars found out of range: infinity when its decimal
// exponent is positive, zero otherwise.
double out_of_range_value(bool negative, long decimal_exponent) {
  double v = decimal_exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -v : v;
}

}  // namespace

RealScan parse_real(const char* b, const char* e, double& value, const char*& end) {
  const char* p = b;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) negative = (*p++ == '-');
  const char* mantissa = p;

  if (parse_plain_real(b, e, value, end)) return RealScan::ok;

  // The significand's first 19 significant digits, and the power of ten
  // that scales them.
  std::uint64_t w = 0;
  int kept = 0;
  bool truncated = false;
  long scale = 0;
  long lead = 0;  // decimal exponent of the leading digit, for out-of-range values
  bool nonzero = false;
  int digits = 0;
  for (; p < e && is_digit(*p); ++p, ++digits) {
    if (*p != '0') nonzero = true;
    if (nonzero) ++lead;
    if (!nonzero) continue;
    if (kept < 19) {
      w = w * 10 + static_cast<unsigned>(*p - '0');
      ++kept;
    } else {
      ++scale;
      truncated |= (*p != '0');
    }
  }
  if (p < e && *p == '.') {
    for (++p; p < e && is_digit(*p); ++p, ++digits) {
      if (*p != '0') nonzero = true;
      if (!nonzero) {
        --lead;
        --scale;
        continue;
      }
      if (kept < 19) {
        w = w * 10 + static_cast<unsigned>(*p - '0');
        ++kept;
        --scale;
      } else {
        truncated |= (*p != '0');
      }
    }
  }
  if (digits == 0) return RealScan::no_number;
  const char* mantissa_end = p;

  long exponent = 0;
  const char* exp_at = nullptr;
  if (p < e && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd' || *p == '+' || *p == '-')) {
    exp_at = p;
    if (*p != '+' && *p != '-') ++p;
    bool exp_negative = false;
    if (p < e && (*p == '+' || *p == '-')) exp_negative = (*p++ == '-');
    if (p == e || !is_digit(*p)) return RealScan::exponent_field;
    for (; p < e && is_digit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1000000L);
    if (exp_negative) exponent = -exponent;
  }
  end = p;

  if (!nonzero) {
    value = negative ? -0.0 : 0.0;
    return RealScan::ok;
  }
  // Exact fast path: an integer significand below 2^53 and a power of ten
  // that is itself exact give the nearest double in one rounded operation.
  const long total = scale + exponent;
  if (!truncated && w <= (std::uint64_t{1} << 53) && total >= -22 && total <= 22) {
    const double m = static_cast<double>(w);
    double v = total < 0 ? m / exact_pow10[-total] : m * exact_pow10[total];
    value = negative ? -v : v;
    return RealScan::ok;
  }

  // General path: from_chars on the text with its exponent written "e".
  std::string text;
  if (negative) text.push_back('-');
  text.append(mantissa, mantissa_end);
  if (exp_at) {
    text.push_back('e');
    text.append(std::to_string(exponent));
  }
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) v = out_of_range_value(negative, lead + exponent);
  value = v;
  return RealScan::ok;
}

}  // namespace text_layer
