// The text of a real in free-form input: [sign] digits [. digits] [exponent],
// at least one mantissa digit; the exponent is a letter E, e, D or d with an
// optional sign and digits, or a sign and digits directly after the
// mantissa ("1.5-3" is 0.0015). The text is converted to the nearest double.
#pragma once

#include <cstdint>
#include <cstring>

namespace text_layer {

enum class RealScan {
  ok,
  no_number,       // no mantissa digit: a letter, a lone point or sign
  exponent_field,  // an exponent letter or sign not followed by a digit
};

namespace real_text_detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that are exact doubles.
inline constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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

}  // namespace real_text_detail

// The common case, read in one pass: [sign] digits [. digits] without an
// exponent, at most 19 digits, whose integer significand (at most 2^53) and
// power of ten (at most 10^22) are exact doubles, so that one rounded
// division gives the nearest double. Returns false for anything else, which
// parse_real then reads.
inline bool parse_plain_real(const char* b, const char* e, double& value, const char*& end) {
  using namespace real_text_detail;
  const char* p = b;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) negative = (*p++ == '-');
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
  if (digits == 0 || digits > 19 || w > (std::uint64_t{1} << 53)) return false;
  if (q < e && (*q == 'E' || *q == 'e' || *q == 'D' || *q == 'd' || *q == '+' || *q == '-')) return false;
  const double m = static_cast<double>(w);
  const double v = frac > 0 ? m / exact_pow10[frac] : m;
  value = negative ? -v : v;
  end = q;
  return true;
}

// Scans the real at the start of [b, e); on success stores the nearest
// double in `value` and the end of the number in `end` (characters after it
// are left to the caller).
RealScan parse_real(const char* b, const char* e, double& value, const char*& end);

}  // namespace text_layer
