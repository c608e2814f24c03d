#include "regular_lines.hpp"

#include <cstring>

#include "lanes/library_sincos.hpp"
#include "text/number_scan.hpp"

namespace orbit_history::regular_detail {

namespace {

// A value ends at a blank, a tab or the line's end ("\n" or "\r\n").
inline bool ends_value(const char* q, const char* e) {
  if (q == e) return false;
  const char c = *q;
  return c == ' ' || c == '\t' || c == '\n' || (c == '\r' && q + 1 < e && q[1] == '\n');
}

// The common value, "-" or no sign, at most 19 digits with or without a
// point and no exponent, converted in place: the scanner's significand and
// scale, and the converter's zero or one rounding, step for step (the same
// double); false for anything else, which the scanner takes.
inline bool plain_decimal(const char*& p, const char* e, double& v, bool& integer, std::int32_t& iv) {
  using text_layer::number_scan_detail::exact_pow10;
  const char* q = p;
  const bool negative = q < e && *q == '-';
  q += negative;
  const char* const digits = q;
  std::uint64_t w = 0;
  q = text_layer::number_scan_detail::take_digits(q, e, w);
  const char* const integer_end = q;
  long fraction = 0;
  if (q < e && *q == '.') {
    const char* const f = ++q;
    q = text_layer::number_scan_detail::take_digits(q, e, w);
    fraction = q - f;
  }
  const long count = (integer_end - digits) + fraction;
  if (count == 0 || count > text_layer::number_scan_detail::kept_digits || fraction > 22 ||
      w > (std::uint64_t{1} << 53) || !ends_value(q, e))
    return false;
  if (w == 0) {
    v = negative ? -0.0 : 0.0;
  } else {
    const double m = static_cast<double>(w);
    const double x = fraction > 0 ? m / exact_pow10[fraction] : m * exact_pow10[0];
    v = negative ? -x : x;
  }
  integer = integer_end == q && w <= (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1);
  if (integer)
    iv = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(w)) : static_cast<std::int32_t>(w);
  p = q;
  return true;
}

// Converts the value at p (within its line, `e` the end of the text) with
// the free-form reader's scanner; false when it does not end at a blank or
// the line's end. On success p is left at the character after the value.
inline bool convert_value(const char*& p, const char* e, double& v, bool& integer, std::int32_t& iv) {
  if (plain_decimal(p, e, v, integer, iv)) return true;
  const char* const s = p;
  const text_layer::ScannedNumber n = text_layer::scan_number(s, e);
  if (n.status != text_layer::RealScan::ok || !ends_value(n.end, e)) return false;
  v = text_layer::to_double(n);
  // An integer as the reader takes one: sign and digits, in range.
  integer = n.end == n.integer_end && n.integer_end != n.mantissa && text_layer::to_int32(n, iv);
  p = n.end;
  return true;
}

// derived = factor * sin(angle) of term for the object lines of `lines`,
// the sines a block at a time in the lanes: the product and the sine's bits
// are those of one record at a time.
void derive_sine_terms(DeriveTerm term, LineNumbers* lines, std::size_t count) {
  constexpr int block = 256;
  double angle[block], factor[block];
  LineNumbers* line[block];
  int n = 0;
  const auto flush = [&] {
    if (n == 0) return;
    lanes::library_sine(angle, angle, n);
    for (int k = 0; k < n; ++k) line[k]->derived = factor[k] * angle[k];
    n = 0;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (!object_line(lines[i])) continue;
    const SineTerm t = term(elements_of(lines[i]));
    factor[n] = t.factor;
    angle[n] = t.angle;
    line[n] = &lines[i];
    if (++n == block) flush();
  }
  flush();
}

}  // namespace

void convert_lines(std::string_view text, std::size_t begin, std::size_t end, Derive derive, DeriveTerm term,
                   std::vector<LineNumbers>& out) {
  const std::size_t first = out.size();
  if (term) derive = nullptr;  // formed below for all the lines at once
  const char* const base = text.data();
  const char* p = base + begin;
  const char* const e = base + end;
  while (p < e) {
    LineNumbers& l = out.emplace_back();
    int count = 0;
    for (; count < max_values; ++count) {
      while (*p == ' ' || *p == '\t') ++p;  // the line's '\n' stops it
      bool integer = false;
      std::int32_t iv = 0;
      if (!convert_value(p, e, l.value[count], integer, iv)) break;
      if (count == 0) {
        l.integer0 = integer;
        l.int0 = iv;
      } else if (count == 1) {
        l.integer1 = integer;
        l.int1 = iv;
      }
    }
    l.count = static_cast<std::uint8_t>(count);
    if (derive && object_line(l)) l.derived = derive(elements_of(l));
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
    p = static_cast<const char*>(nl) + 1;  // every line of the range ends in '\n'
    l.end = static_cast<std::uint32_t>(p - base);
  }
  if (term) derive_sine_terms(term, out.data() + first, out.size() - first);
}

}  // namespace orbit_history::regular_detail
