// Numbers in free-form input, in two steps: one scanner that finds the parts
// of a number's text, one converter per type that turns the parts into a
// value. The free-form reader and the history's converter of regular lines
// share them, so both read the same text to the same value.
//
// The grammar: [sign] digits [. digits] [exponent], at least one mantissa
// digit; the exponent is a letter E, e, D or d with an optional sign and
// digits, or a sign and digits directly after the mantissa ("1.5-3" is
// 0.0015). A real is converted to the nearest double; an integer takes sign
// and digits only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace text_layer {

enum class RealScan {
  ok,
  no_number,       // no mantissa digit: a letter, a lone point or sign
  exponent_field,  // an exponent letter or sign not followed by a digit
};

// The parts of the number at the start of a text, as scan_number finds them.
struct ScannedNumber {
  RealScan status = RealScan::no_number;
  bool negative = false;               // a "-" before the mantissa
  const char* mantissa = nullptr;      // first character after the sign
  const char* integer_end = nullptr;   // end of the digits before the point
  bool point = false;                  // a point follows those digits
  const char* mantissa_end = nullptr;  // end of the point and fraction digits
  // The character after the mantissa is an exponent letter (E, e, D, d); set
  // also without mantissa digits, for the integer reader's report.
  bool exponent_letter = false;
  bool has_exponent = false;  // an exponent (letter or sign, then digits) follows
  long exponent = 0;          // its value, magnitude capped at 1000000
  const char* end = nullptr;  // end of the number's text (status ok)

  // The significand for the converter: the first 19 significant digits as
  // an integer, the power of ten that scales them (exponent apart), whether
  // a non-zero digit was dropped, and whether any digit is non-zero.
  std::uint64_t significand = 0;
  long scale = 0;
  bool truncated = false;
  bool nonzero = false;
};

namespace number_scan_detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
inline bool is_sign(char c) { return c == '+' || c == '-'; }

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

constexpr int kept_digits = 19;  // significant digits that always fit a 64-bit integer

// Accumulates the digits at q into w, eight at a time where it can; returns
// the end of the digits. w wraps when there are more than 19: the caller
// then takes the significand again digit by digit.
inline const char* take_digits(const char* q, const char* e, std::uint64_t& w) {
  std::uint64_t eight;
  while (e - q >= 8 && eight_digits(q, eight)) {
    w = w * 100000000u + eight;
    q += 8;
  }
  while (q < e && is_digit(*q)) w = w * 10 + static_cast<unsigned>(*q++ - '0');
  return q;
}

}  // namespace number_scan_detail

// The significand of a mantissa of more than 19 digits: the first 19
// significant ones, the rest dropped (and counted into the scale in the
// integer part).
void long_significand(ScannedNumber& n);

// Scans the number at the start of [b, e). Characters after it are left to
// the caller (`end`); a failed scan still tells the sign and what follows
// the mantissa.
inline ScannedNumber scan_number(const char* b, const char* e) {
  using namespace number_scan_detail;
  ScannedNumber n;
  const char* q = b;
  if (q < e && is_sign(*q)) n.negative = (*q++ == '-');
  n.mantissa = q;
  std::uint64_t w = 0;
  q = take_digits(q, e, w);
  n.integer_end = q;
  long digits = q - n.mantissa;
  if (q < e && *q == '.') {
    n.point = true;
    const char* fraction = ++q;
    q = take_digits(q, e, w);
    n.scale = -(q - fraction);
    digits += q - fraction;
  }
  n.mantissa_end = q;
  n.exponent_letter = q < e && is_exponent_letter(*q);
  if (digits == 0) return n;
  if (digits <= kept_digits) {
    n.significand = w;
    n.nonzero = w != 0;
  } else {
    long_significand(n);
  }

  if (q < e && (n.exponent_letter || is_sign(*q))) {
    if (n.exponent_letter) ++q;
    bool exponent_negative = false;
    if (q < e && is_sign(*q)) exponent_negative = (*q++ == '-');
    if (q == e || !is_digit(*q)) {
      n.status = RealScan::exponent_field;
      return n;
    }
    for (; q < e && is_digit(*q); ++q) n.exponent = std::min(n.exponent * 10 + (*q - '0'), 1000000L);
    if (exponent_negative) n.exponent = -n.exponent;
    n.has_exponent = true;
  }
  n.end = q;
  n.status = RealScan::ok;
  return n;
}

// The nearest double of a scanned number (status ok) the general way:
// fast_float on the number's text, with the exponent letter normalised to
// "e" where it is D, d or missing ("1.5-3"). Correctly rounded for every
// text; beyond the range of doubles it gives infinity or zero.
double to_double_general(const ScannedNumber& n);

// Whether a scanned number (status ok, not zero) converts with one rounding:
// an integer significand of at most 2^53 and a power of ten of at most
// 10^22 are both exact doubles, so their product or quotient rounded once is
// the nearest double of the decimal (Clinger's fast path).
inline bool one_rounding(const ScannedNumber& n) {
  const long total = n.scale + n.exponent;
  return !n.truncated && n.significand <= (std::uint64_t{1} << 53) && total >= -22 && total <= 22;
}

// The nearest double of a scanned number (status ok): zero with its sign,
// one rounding where it suffices, the general way otherwise.
inline double to_double(const ScannedNumber& n) {
  using number_scan_detail::exact_pow10;
  if (!n.nonzero) return n.negative ? -0.0 : 0.0;
  if (one_rounding(n)) {
    const long total = n.scale + n.exponent;
    const double m = static_cast<double>(n.significand);
    const double v = total < 0 ? m / exact_pow10[-total] : m * exact_pow10[total];
    return n.negative ? -v : v;
  }
  return to_double_general(n);
}

// The integer of a scanned number's sign and integer digits; false when it
// lies outside the 32-bit range. Point, fraction and exponent are the
// caller's to refuse.
inline bool to_int32(const ScannedNumber& n, std::int32_t& value) {
  using number_scan_detail::is_digit;
  const char* d = n.mantissa;
  while (d < n.integer_end && *d == '0') ++d;
  if (n.integer_end - d > 10) return false;
  std::int64_t v = 0;
  for (; d < n.integer_end; ++d) v = v * 10 + (*d - '0');
  if (n.negative) v = -v;
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// Scan and convert a real: on success the nearest double in `value` and the
// end of the number in `end`.
inline RealScan parse_real(const char* b, const char* e, double& value, const char*& end) {
  const ScannedNumber n = scan_number(b, e);
  if (n.status == RealScan::ok) {
    value = to_double(n);
    end = n.end;
  }
  return n.status;
}

}  // namespace text_layer
