#include "regular_lines.hpp"

#include <cstring>

#include "text/number_scan.hpp"

namespace orbit_history::regular_detail {

namespace {

// A value ends at a blank, a tab or the line's end ("\n" or "\r\n").
inline bool ends_value(const char* q, const char* e) {
  if (q == e) return false;
  const char c = *q;
  return c == ' ' || c == '\t' || c == '\n' || (c == '\r' && q + 1 < e && q[1] == '\n');
}

// Converts the value at p (within its line, `e` the end of the text) with
// the free-form reader's scanner; false when it does not end at a blank or
// the line's end. On success p is left at the character after the value.
inline bool convert_value(const char*& p, const char* e, double& v, bool& integer, std::int32_t& iv) {
  const char* const s = p;
  const text_layer::ScannedNumber n = text_layer::scan_number(s, e);
  if (n.status != text_layer::RealScan::ok || !ends_value(n.end, e)) return false;
  v = text_layer::to_double(n);
  // An integer as the reader takes one: sign and digits, in range.
  integer = n.end == n.integer_end && n.integer_end != n.mantissa && text_layer::to_int32(n, iv);
  p = n.end;
  return true;
}

}  // namespace

void convert_lines(std::string_view text, std::size_t begin, std::size_t end, Derive derive,
                   std::vector<LineNumbers>& out) {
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
}

}  // namespace orbit_history::regular_detail
