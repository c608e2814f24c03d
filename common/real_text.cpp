#include "real_text.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace suite {

namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that are exact doubles.
constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A decimal that from_chars found out of range: infinity when its decimal
// exponent is positive, zero otherwise.
double out_of_range_value(bool negative, long decimal_exponent) {
  double v = decimal_exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -v : v;
}

// Eight ASCII digits at once (the digit-group technique of fast decimal
// parsers): whether the eight bytes are all digits, and their value.
inline bool eight_digits(const char* p, std::uint64_t& value) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  if ((((v & 0xF0F0F0F0F0F0F0F0u) | (((v + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
       0x3333333333333333u))
    return false;
  v = (v & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
  value = (v & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32;
  return true;
}

// Accumulates the digits at q into w; returns the end of the digits.
inline const char* take_digits(const char* q, const char* e, std::uint64_t& w) {
  std::uint64_t eight;
  while (e - q >= 8 && eight_digits(q, eight)) {
    w = w * 100000000u + eight;
    q += 8;
  }
  while (q < e && is_digit(*q)) w = w * 10 + static_cast<unsigned>(*q++ - '0');
  return q;
}

}  // namespace

RealScan parse_real(const char* b, const char* e, double& value, const char*& end) {
  const char* p = b;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) negative = (*p++ == '-');
  const char* mantissa = p;

  // Common case first: at most 19 mantissa digits and a plain or E
  // exponent, read in one pass.
  {
    std::uint64_t w = 0;
    const char* q = take_digits(p, e, w);
    long digits = q - p;
    long frac = 0;
    if (q < e && *q == '.') {
      const char* f = ++q;
      q = take_digits(q, e, w);
      frac = q - f;
      digits += frac;
    }
    if (digits == 0) return RealScan::no_number;
    if (digits <= 19 && (q == e || !(*q == 'E' || *q == 'e' || *q == 'D' || *q == 'd' || *q == '+' || *q == '-'))) {
      end = q;
      if (w == 0) {
        value = negative ? -0.0 : 0.0;
        return RealScan::ok;
      }
      if (w <= (std::uint64_t{1} << 53) && frac <= 22) {
        const double m = static_cast<double>(w);
        const double v = frac > 0 ? m / exact_pow10[frac] : m;
        value = negative ? -v : v;
        return RealScan::ok;
      }
    }
  }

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

}  // namespace suite
