// Exact decimal digit strings of binary reals, rounded to a number of
// fraction digits or of significant digits, under either rule for exact
// halves. The number writers build their fields from these digits.
#pragma once

#include <cstddef>

#include "text/dialect.hpp"  // HalfRule

namespace text_layer {

// Room that fixed_digits needs for `fraction` digits after the point: every
// integer digit of the largest real, the point, one guard digit and a carry.
constexpr std::size_t fixed_digits_room(int fraction) { return 312 + static_cast<std::size_t>(fraction) + 4; }

// Writes a finite non-negative magnitude rounded to `fraction` digits after
// the point as "123.4560" ("123" when fraction is 0, "0.5000" below one) into
// buf, which holds at least fixed_digits_room(fraction) characters. Returns
// the length written.
std::size_t fixed_digits(char* buf, double magnitude, int fraction, HalfRule rule);

// Rounds a finite positive magnitude to `count` (>= 1) significant digits,
// written to digits[0..count) without point. Returns the decimal exponent of
// the first digit after rounding: magnitude ~ d1.d2d3... x 10^exponent.
int significant_digits(char* digits, double magnitude, int count, HalfRule rule);

}  // namespace text_layer
