#include "text/field_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "decimal_digits.hpp"
#include "number_text.hpp"

namespace text_layer {
namespace {

// ---- parsing ---------------------------------------------------------------

constexpr std::size_t max_expanded_fields = 100000;

[[noreturn]] void malformed(std::string_view text, const char* why) {
  throw std::invalid_argument("malformed format \"" + std::string(text) + "\": " + why);
}

// Reads an unsigned integer at text[pos]; returns false when no digit is there.
bool read_count(std::string_view text, std::size_t& pos, int& value) {
  const char* first = text.data() + pos;
  const char* last = text.data() + text.size();
  if (first == last || *first < '0' || *first > '9') return false;
  const auto r = std::from_chars(first, last, value);
  if (r.ec != std::errc()) malformed(text, "number out of range");
  pos += static_cast<std::size_t>(r.ptr - first);
  return true;
}

// ---- field pieces ------------------------------------------------------------

void append_stars(std::string& out, int width) { out.append(static_cast<std::size_t>(width), '*'); }

// NaN and infinities, the same in F and E fields of both dialects.
void append_non_finite(std::string& out, double value, int width) {
  append_in_field(out, non_finite_text(value, static_cast<std::size_t>(width)), width);
}

bool only_zeros(const char* text, std::size_t len) {
  return std::all_of(text, text + len, [](char c) { return c == '0' || c == '.'; });
}

void format_value(std::string& out, const Field& field, const Value& value, Dialect dialect) {
  if (value.kind == Value::Kind::text) {
    format_a_field(out, value.text, field.width);
    return;
  }
  switch (field.kind) {
    case 'I':
      if (value.kind == Value::Kind::integer) {
        format_i_field(out, value.integer, field.width);
      } else {
        append_stars(out, field.width);
      }
      return;
    case 'F':
    case 'E': {
      const double real = value.kind == Value::Kind::real ? value.real : static_cast<double>(value.integer);
      if (field.kind == 'F') {
        format_f_field(out, real, field.width, field.digits, dialect);
      } else {
        format_e_field(out, real, field.width, field.digits, dialect);
      }
      return;
    }
    default:  // an A field that has to take a number: no number field to pass it to
      append_stars(out, field.width);
      return;
  }
}

}  // namespace

FieldFormat FieldFormat::parse(std::string_view text) {
  FieldFormat format;
  format.text = std::string(text);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
    malformed(text, "not enclosed in parentheses");
  }
  const std::string_view body = text.substr(0, text.size() - 1);
  std::size_t pos = 1;
  for (;;) {
    int repeat = 1;
    if (read_count(body, pos, repeat) && repeat < 1) malformed(text, "repeat count of zero");
    if (pos >= body.size()) malformed(text, "missing field");
    const char kind = body[pos++];
    if (kind != 'I' && kind != 'F' && kind != 'E' && kind != 'A') {
      malformed(text, "unknown field kind");
    }
    Field field{kind, 0, 0};
    if (!read_count(body, pos, field.width) || field.width < 1) malformed(text, "missing width");
    if (kind == 'F' || kind == 'E') {
      if (pos >= body.size() || body[pos] != '.') malformed(text, "missing digits");
      ++pos;
      if (!read_count(body, pos, field.digits)) malformed(text, "missing digits");
    }
    if (static_cast<std::size_t>(repeat) > max_expanded_fields - format.fields.size()) {
      malformed(text, "too many fields");
    }
    format.fields.insert(format.fields.end(), static_cast<std::size_t>(repeat), field);
    if (pos == body.size()) break;
    if (body[pos] != ',') malformed(text, "expected a comma");
    ++pos;
  }
  return format;
}

void format_fields(std::string& out, const FieldFormat& format, std::span<const Value> values,
                   Dialect dialect) {
  const std::vector<Field>& fields = format.fields;
  // A number reaching an A field passes on to the next field, as long as
  // some field can take it.
  const bool takes_numbers =
      std::any_of(fields.begin(), fields.end(), [](const Field& f) { return f.kind != 'A'; });
  std::size_t next = 0;
  for (std::size_t i = 0; i < values.size();) {
    if (next == fields.size()) {
      out += '\n';  // format used again on a new record
      next = 0;
    }
    const Field& field = fields[next++];
    const Value& value = values[i];
    if (field.kind == 'A' && value.kind != Value::Kind::text && takes_numbers) {
      out.append(static_cast<std::size_t>(field.width), ' ');
      continue;
    }
    format_value(out, field, value, dialect);
    ++i;
  }
  out += '\n';
}

void format_i_field(std::string& out, std::int32_t value, int width) {
  append_in_field(out, IntegerText(value).view(), width);
}

void format_a_field(std::string& out, std::string_view text, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (text.size() >= w) {
    out.append(text.substr(0, w));
  } else {
    out.append(w - text.size(), ' ');
    out.append(text);
  }
}

void format_f_field(std::string& out, double value, int width, int digits, Dialect dialect) {
  if (!std::isfinite(value)) {
    append_non_finite(out, value, width);
    return;
  }
  char small[fixed_digits_room(40) + 2];
  std::string big;
  char* buf = small;
  if (fixed_digits_room(digits) + 2 > sizeof small) {
    big.resize(fixed_digits_room(digits) + 2);
    buf = big.data();
  }
  // buf[0] is kept for the sign, buf[len] for a point after no fraction.
  char* const text = buf + 1;
  const DialectRules& rules = rules_of(dialect);
  std::size_t len = fixed_digits(text, std::fabs(value), digits, rules.halves);
  if (digits == 0) text[len++] = '.';
  const bool minus = std::signbit(value) && (rules.minus_of_zero || !only_zeros(text, len));
  char* start = text;
  const std::size_t w = static_cast<std::size_t>(width);
  // The "0" before the point goes first when the field is short of room.
  if (len + minus > w && text[0] == '0' && text[1] == '.') {
    ++start;
    --len;
  }
  if (minus) {
    *--start = '-';
    ++len;
  }
  append_in_field(out, {start, len}, width);
}

void format_e_field(std::string& out, double value, int width, int digits, Dialect dialect) {
  if (!std::isfinite(value)) {
    append_non_finite(out, value, width);
    return;
  }
  // Ew.0 keeps one significant digit, as Ew.1 does.
  const int count = std::max(digits, 1);
  std::string big;
  char small[64];
  char* buf = small;
  const std::size_t room = static_cast<std::size_t>(count) + 16;
  if (room > sizeof small) {
    big.resize(room);
    buf = big.data();
  }
  // Layout: [-][0].d1...dd exponent
  char* p = buf;
  const DialectRules& rules = rules_of(dialect);
  const double magnitude = std::fabs(value);
  const bool minus = std::signbit(value) && (rules.minus_of_zero || magnitude != 0);
  if (minus) *p++ = '-';
  char* const zero = p;
  *p++ = '0';
  *p++ = '.';
  int exponent = 0;
  if (magnitude == 0) {
    std::fill(p, p + count, '0');
  } else {
    exponent = significant_digits(p, magnitude, count, rules.halves) + 1;
  }
  p = write_exponent(p + count, exponent, 2, true);
  std::size_t len = static_cast<std::size_t>(p - buf);
  const char* start = buf;
  if (len > static_cast<std::size_t>(width)) {
    // Drop the leading "0", moving the sign onto its place.
    if (minus) *zero = '-';
    start = buf + 1;
    --len;
  }
  append_in_field(out, {start, len}, width);
}

}  // namespace text_layer
