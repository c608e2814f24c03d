// The pieces every number writer of the text layer is built from: an
// integer's digits, an exponent, the text of a NaN or an infinity, and
// right alignment in columns. The renderings themselves (I, F, E fields; the
// free-form reals of each style) are in field_format.cpp and free_write.cpp.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text_layer {

// The decimal text of an integer, "-" and digits.
class IntegerText {
 public:
  explicit IntegerText(std::int64_t value) {
    len_ = static_cast<std::size_t>(std::to_chars(buf_, buf_ + sizeof buf_, value).ptr - buf_);
  }
  std::string_view view() const { return {buf_, len_}; }
  // Digits without the sign.
  std::size_t digit_count() const { return buf_[0] == '-' ? len_ - 1 : len_; }

 private:
  char buf_[24];
  std::size_t len_;
};

// Writes an exponent at p: "E", its sign and at least `min_digits` digits
// ("E+05", "E-120", "E+005"). When `letter_gives_way` and the exponent needs
// more than `min_digits` digits, the letter is left out to keep the width
// ("-119" in place of "E-119"). Returns the end.
inline char* write_exponent(char* p, int exponent, int min_digits, bool letter_gives_way) {
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const int needed = magnitude >= 100 ? 3 : magnitude >= 10 ? 2 : 1;
  const int digits = needed > min_digits ? needed : min_digits;
  if (!(letter_gives_way && needed > min_digits)) *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  int divisor = 1;
  for (int i = 1; i < digits; ++i) divisor *= 10;
  for (; divisor > 0; divisor /= 10) *p++ = static_cast<char>('0' + magnitude / divisor % 10);
  return p;
}

// The text of a NaN or an infinity: "NaN", "+Infinity" / "-Infinity", or
// "+Inf" / "-Inf" where fewer than nine columns are given. Without sign (for
// a writer that keeps the sign in a column of its own): "NaN", "Infinity".
inline std::string_view non_finite_text(double value, std::size_t columns, bool with_sign = true) {
  if (std::isnan(value)) return "NaN";
  if (!with_sign) return "Infinity";
  if (columns >= 9) return value < 0 ? "-Infinity" : "+Infinity";
  return value < 0 ? "-Inf" : "+Inf";
}

// Appends `text` right-aligned in `columns`; a longer text is written whole.
inline void append_right_aligned(std::string& out, std::string_view text, std::size_t columns) {
  if (text.size() < columns) out.append(columns - text.size(), ' ');
  out.append(text);
}

// A field of exactly `width` columns: `text` right-aligned, or asterisks
// when it does not fit.
inline void append_in_field(std::string& out, std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) {
    out.append(w, '*');
    return;
  }
  append_right_aligned(out, text, w);
}

}  // namespace text_layer
