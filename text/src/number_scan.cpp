#include "text/number_scan.hpp"

#include <fast_float/fast_float.h>

#include <string>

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

double to_double_general(const ScannedNumber& n) {
  const char* const first = n.negative ? n.mantissa - 1 : n.mantissa;  // a "+" is left out
  const bool letter_e = n.exponent_letter && (*n.mantissa_end == 'e' || *n.mantissa_end == 'E');
  double v = 0;
  if (!n.has_exponent || letter_e) {
    fast_float::from_chars(first, n.end, v);
  } else {
    // "1.0D-3" and "1.5-3" as "1.0e-3" and "1.5e-3".
    std::string text(first, n.mantissa_end);
    text.push_back('e');
    text.append(n.mantissa_end + (n.exponent_letter ? 1 : 0), n.end);
    fast_float::from_chars(text.data(), text.data() + text.size(), v);
  }
  // Out of range, fast_float gives infinity or zero (newer releases also
  // say so in the result's error code).
  return v;
}

}  // namespace text_layer
