#include "text/free_write.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "decimal_digits.hpp"
#include "number_text.hpp"

namespace text_layer {
namespace {

// ---- compact style -----------------------------------------------------------

// Sign column and magnitude of a real, at most `free_real_digits`
// significant digits, halves as the rules say: " 1.5", "-0.015", " 1.E+20".
// Fixed form from 1e-4 to below 1e9, exponent form beyond. Returns the
// length written.
std::size_t compact_real(char* buf, double value, const DialectRules& rules) {
  char* p = buf;
  *p++ = std::signbit(value) && value != 0 && !std::isnan(value) ? '-' : ' ';
  const double magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) {
    const std::string_view text = non_finite_text(value, 0, false);
    std::memcpy(p, text.data(), text.size());
    return 1 + text.size();
  }
  if (magnitude == 0) {
    std::memcpy(p, "0.", 2);
    return 3;
  }
  char digits[32];
  const int exponent = significant_digits(digits, magnitude, rules.free_real_digits, rules.halves);
  int count = rules.free_real_digits;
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
    p = write_exponent(p, exponent, rules.free_exponent_min_digits, false);
  }
  return static_cast<std::size_t>(p - buf);
}

void compact_free(std::string& out, std::span<const Value> values, const DialectRules& rules) {
  std::size_t line_start = out.size();
  char real[48];
  for (const Value& value : values) {
    std::size_t real_len = 0;
    std::size_t counted = 0;  // the length that the line limit counts
    switch (value.kind) {
      case Value::Kind::text: counted = value.text.size(); break;
      case Value::Kind::integer: counted = IntegerText(value.integer).digit_count(); break;
      case Value::Kind::real:
        real[0] = ' ';
        real_len = 1 + compact_real(real + 1, value.real, rules);
        counted = real_len;
        break;
    }
    std::size_t line_len = out.size() - line_start;
    if (line_len > 0 && line_len + counted >= rules.free_line_limit) {
      out += '\n';
      line_start = out.size();
      line_len = 0;
    }
    switch (value.kind) {
      case Value::Kind::text:
        if (line_len == 0) out += ' ';
        out.append(value.text);
        break;
      case Value::Kind::integer:
        out += ' ';
        out.append(IntegerText(value.integer).view());
        break;
      case Value::Kind::real: out.append(real, real_len); break;
    }
  }
  out += '\n';
}

// ---- wide style --------------------------------------------------------------

// The `free_real_columns` columns of a real: fixed form with
// `free_real_digits` significant digits in `free_fixed_columns` columns and
// blanks after, from 0.1 to below 1e17 (and zero); exponent form with
// `free_exponent_digits` digits beyond.
void wide_real(std::string& out, double value, const DialectRules& rules) {
  if (!std::isfinite(value)) {
    append_right_aligned(out, non_finite_text(value, rules.free_real_columns), rules.free_real_columns);
    return;
  }
  char buf[48];
  char* p = buf;
  if (std::signbit(value)) *p++ = '-';
  const double magnitude = std::fabs(value);
  char digits[32];
  const int fixed_digits = rules.free_real_digits;
  if (magnitude == 0 || (magnitude >= 0.1 && magnitude < 1e17)) {
    int exponent = 0;
    if (magnitude == 0) {
      std::memset(digits, '0', static_cast<std::size_t>(fixed_digits));
    } else {
      exponent = significant_digits(digits, magnitude, fixed_digits, rules.halves);
    }
    if (exponent < 0) *p++ = '0';  // 0.1 <= magnitude < 1
    const int integer_digits = exponent < 0 ? 0 : std::min(exponent + 1, fixed_digits);
    std::memcpy(p, digits, static_cast<std::size_t>(integer_digits));
    p += integer_digits;
    *p++ = '.';
    std::memcpy(p, digits + integer_digits, static_cast<std::size_t>(fixed_digits - integer_digits));
    p += fixed_digits - integer_digits;
    append_right_aligned(out, {buf, static_cast<std::size_t>(p - buf)}, rules.free_fixed_columns);
    out.append(rules.free_real_columns - rules.free_fixed_columns, ' ');
    return;
  }
  const int count = rules.free_exponent_digits;
  const int exponent = significant_digits(digits, magnitude, count, rules.halves);
  *p++ = digits[0];
  *p++ = '.';
  std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
  p += count - 1;
  p = write_exponent(p, exponent, rules.free_exponent_min_digits, false);
  append_right_aligned(out, {buf, static_cast<std::size_t>(p - buf)}, rules.free_real_columns);
}

void wide_free(std::string& out, std::span<const Value> values, const DialectRules& rules) {
  bool after_text = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value& value = values[i];
    // The record's first blank, or the one between two values; two texts in
    // a row are joined.
    if (!(after_text && value.kind == Value::Kind::text)) out += ' ';
    switch (value.kind) {
      case Value::Kind::text: out.append(value.text); break;
      case Value::Kind::integer:
        append_right_aligned(out, IntegerText(value.integer).view(), rules.free_integer_columns);
        break;
      case Value::Kind::real: wide_real(out, value.real, rules); break;
    }
    after_text = value.kind == Value::Kind::text;
  }
  out += '\n';
}

}  // namespace

void format_free(std::string& out, std::span<const Value> values, Dialect dialect) {
  const DialectRules& rules = rules_of(dialect);
  if (rules.free_style == FreeStyle::compact) {
    compact_free(out, values, rules);
  } else {
    wide_free(out, values, rules);
  }
}

void format_free_real(std::string& out, double value, Dialect dialect) {
  const DialectRules& rules = rules_of(dialect);
  if (rules.free_style == FreeStyle::compact) {
    char buf[48];
    out.append(buf, compact_real(buf, value, rules));
  } else {
    wide_real(out, value, rules);
  }
}

}  // namespace text_layer
