#include "text/free_write.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "decimal_digits.hpp"

namespace text_layer {
namespace {

// ---- compact style -----------------------------------------------------------

constexpr std::size_t compact_line_limit = 80;
constexpr int compact_digits = 9;

// Sign column and magnitude of a real, at most 9 significant digits, halves
// to even: " 1.5", "-0.015", " 1.E+20". Returns the length written.
std::size_t compact_real(char* buf, double value) {
  char* p = buf;
  if (std::isnan(value)) {
    std::memcpy(p, " NaN", 4);
    return 4;
  }
  *p++ = std::signbit(value) && value != 0 ? '-' : ' ';
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) {
    std::memcpy(p, "Infinity", 8);
    return 9;
  }
  if (magnitude == 0) {
    std::memcpy(p, "0.", 2);
    return 3;
  }
  char digits[compact_digits];
  const int exponent = significant_digits(digits, magnitude, compact_digits, HalfRule::to_even);
  int count = compact_digits;
  while (count > 1 && digits[count - 1] == '0') --count;
  if (exponent >= -4 && exponent <= 8) {
    if (exponent < 0) {
      *p++ = '0';
      *p++ = '.';
      for (int i = -1; i > exponent; --i) *p++ = '0';
      std::memcpy(p, digits, static_cast<std::size_t>(count));
      p += count;
    } else {
      for (int i = 0; i <= exponent; ++i) *p++ = i < count ? digits[i] : '0';
      *p++ = '.';
      for (int i = exponent + 1; i < count; ++i) *p++ = digits[i];
    }
  } else {
    *p++ = digits[0];
    *p++ = '.';
    std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
    p += count - 1;
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    const int e = exponent < 0 ? -exponent : exponent;
    if (e < 10) *p++ = '0';
    p = std::to_chars(p, p + 4, e).ptr;
  }
  return static_cast<std::size_t>(p - buf);
}

std::size_t digit_count(std::int32_t value) {
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                      : static_cast<std::uint32_t>(value);
  std::size_t count = 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++count;
  }
  return count;
}

void compact_free(std::string& out, std::span<const Value> values) {
  std::size_t line_start = out.size();
  char real[32];
  for (const Value& value : values) {
    std::size_t real_len = 0;
    std::size_t counted = 0;  // the length that the line limit counts
    switch (value.kind) {
      case Value::Kind::text:
        counted = value.text.size();
        break;
      case Value::Kind::integer:
        counted = digit_count(value.integer);
        break;
      case Value::Kind::real:
        real[0] = ' ';
        real_len = 1 + compact_real(real + 1, value.real);
        counted = real_len;
        break;
    }
    std::size_t line_len = out.size() - line_start;
    if (line_len > 0 && line_len + counted >= compact_line_limit) {
      out += '\n';
      line_start = out.size();
      line_len = 0;
    }
    switch (value.kind) {
      case Value::Kind::text:
        if (line_len == 0) out += ' ';
        out.append(value.text);
        break;
      case Value::Kind::integer: {
        char buf[16];
        buf[0] = ' ';
        const auto r = std::to_chars(buf + 1, buf + sizeof buf, value.integer);
        out.append(buf, r.ptr);
        break;
      }
      case Value::Kind::real:
        out.append(real, real_len);
        break;
    }
  }
  out += '\n';
}

// ---- wide style --------------------------------------------------------------

constexpr std::size_t wide_integer_columns = 11;
constexpr std::size_t wide_real_columns = 25;
constexpr std::size_t wide_fixed_columns = 20;
constexpr int wide_fixed_digits = 17;
constexpr int wide_exponent_digits = 18;

void append_right(std::string& out, const char* text, std::size_t len, std::size_t columns) {
  if (len < columns) out.append(columns - len, ' ');
  out.append(text, len);
}

// The 25 columns of a real: fixed form with 17 significant digits in 20
// columns and 5 blanks, or exponent form with 18 digits; halves away from
// zero.
void wide_real(std::string& out, double value) {
  if (std::isnan(value)) {
    append_right(out, "NaN", 3, wide_real_columns);
    return;
  }
  if (std::isinf(value)) {
    append_right(out, value < 0 ? "-Infinity" : "+Infinity", 9, wide_real_columns);
    return;
  }
  char buf[32];
  char* p = buf;
  if (std::signbit(value)) *p++ = '-';
  const double magnitude = std::fabs(value);
  char digits[wide_exponent_digits];
  if (magnitude == 0 || (magnitude >= 0.1 && magnitude < 1e17)) {
    int exponent = 0;
    if (magnitude == 0) {
      std::memset(digits, '0', wide_fixed_digits);
    } else {
      exponent = significant_digits(digits, magnitude, wide_fixed_digits, HalfRule::away_from_zero);
    }
    if (exponent < 0) *p++ = '0';  // 0.1 <= magnitude < 1
    const int integer_digits = exponent < 0 ? 0 : std::min(exponent + 1, wide_fixed_digits);
    std::memcpy(p, digits, static_cast<std::size_t>(integer_digits));
    p += integer_digits;
    *p++ = '.';
    std::memcpy(p, digits + integer_digits,
                static_cast<std::size_t>(wide_fixed_digits - integer_digits));
    p += wide_fixed_digits - integer_digits;
    append_right(out, buf, static_cast<std::size_t>(p - buf), wide_fixed_columns);
    out.append(wide_real_columns - wide_fixed_columns, ' ');
    return;
  }
  const int exponent =
      significant_digits(digits, magnitude, wide_exponent_digits, HalfRule::away_from_zero);
  *p++ = digits[0];
  *p++ = '.';
  std::memcpy(p, digits + 1, wide_exponent_digits - 1);
  p += wide_exponent_digits - 1;
  *p++ = 'E';
  *p++ = exponent < 0 ? '-' : '+';
  const int e = exponent < 0 ? -exponent : exponent;
  *p++ = static_cast<char>('0' + e / 100);
  *p++ = static_cast<char>('0' + e / 10 % 10);
  *p++ = static_cast<char>('0' + e % 10);
  append_right(out, buf, static_cast<std::size_t>(p - buf), wide_real_columns);
}

void wide_free(std::string& out, std::span<const Value> values) {
  bool after_text = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value& value = values[i];
    // The record's first blank, or the one between two values; two texts in
    // a row are joined.
    if (!(after_text && value.kind == Value::Kind::text)) out += ' ';
    switch (value.kind) {
      case Value::Kind::text:
        out.append(value.text);
        break;
      case Value::Kind::integer: {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, value.integer);
        append_right(out, buf, static_cast<std::size_t>(r.ptr - buf), wide_integer_columns);
        break;
      }
      case Value::Kind::real:
        wide_real(out, value.real);
        break;
    }
    after_text = value.kind == Value::Kind::text;
  }
  out += '\n';
}

}  // namespace

void format_free(std::string& out, std::span<const Value> values, Dialect dialect) {
  if (dialect == Dialect::compact) {
    compact_free(out, values);
  } else {
    wide_free(out, values);
  }
}

void format_free_real(std::string& out, double value, Dialect dialect) {
  if (dialect == Dialect::compact) {
    char buf[32];
    out.append(buf, compact_real(buf, value));
  } else {
    wide_real(out, value);
  }
}

}  // namespace text_layer
