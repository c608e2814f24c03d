// Free-form (list-directed) reading and whole-line reading.
//
// A free-form record is read value by value: blanks, tabs and line ends
// separate values, a comma where a value should begin is a null value, a
// slash ends the call, "r*v" repeats a value and "r*" gives r null values.
// Numbers are scanned and converted by text/number_scan.hpp: one rounding
// where it is exact, fast_float otherwise, after the exponent letter has
// been normalised (D/d, and a sign directly after the mantissa as in "1.5-3").
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "text/number_scan.hpp"
#include "text/text_layer.hpp"
#include "unit_stream.hpp"

namespace text_layer {

namespace {

// Bytes kept ahead of a value's start, so that a token is scanned in place.
constexpr std::size_t lookahead = 256;
// Repeat counts are gathered up to this bound, far above any call's
// variables and any dialect's limit short of "any count".
constexpr std::int64_t repeat_count_cap = std::int64_t{1} << 40;

using number_scan_detail::is_digit;

// "Inf", "Infinity" and "NaN" in any case after the sign that the scanner
// found (the number's text is [mantissa, e)).
bool special_real(const ScannedNumber& n, const char* e, double& v) {
  const char* p = n.mantissa;
  auto word = [&](const char* w) {
    std::size_t len = std::strlen(w);
    if (static_cast<std::size_t>(e - p) != len) return false;
    for (std::size_t k = 0; k < len; ++k)
      if ((p[k] | 0x20) != w[k]) return false;
    return true;
  };
  if (word("inf") || word("infinity")) {
    v = n.negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (word("nan")) {
    v = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}

// The characters that end a value's text: blank, tab, line ends, comma and
// slash, and the semicolon where the dialect takes it as a comma.
using SeparatorTable = std::array<bool, 256>;
constexpr SeparatorTable make_separators(bool semicolon) {
  SeparatorTable t{};
  for (unsigned char c : {' ', '\t', '\n', '\r', ',', '/'}) t[c] = true;
  if (semicolon) t[static_cast<unsigned char>(';')] = true;
  return t;
}
constexpr SeparatorTable separators_with_semicolon = make_separators(true);
constexpr SeparatorTable separators_without_semicolon = make_separators(false);

class FreeReader {
 public:
  FreeReader(TextLayer::Unit& u, Dialect d, std::span<const ReadItem> items)
      : u_(u),
        rules_(rules_of(d)),
        items_(items),
        separators_(rules_.semicolon_is_comma ? separators_with_semicolon : separators_without_semicolon) {}

  // Variables that received a value (not a null value or the slash's end).
  std::size_t given() const { return given_; }

  // Returns false when the end of the file was met before every variable
  // was dealt with.
  bool read() {
    std::size_t k = 0;
    while (k < items_.size()) {
      if (!skip_to_value(k)) return false;
      char c = u_.buf[u_.pos];
      if (is_comma(c)) {  // null value
        ++u_.pos;
        ++k;
        continue;
      }
      if (c == '/') {
        ++u_.pos;
        break;
      }
      if (!plain_value(k)) {
        take_token();
        k = assign(k);
      } else {
        ++given_;
        ++k;
      }
      after_value();
    }
    discard_line();
    return true;
  }

 private:
  [[noreturn]] void fail(ErrorKind kind, std::size_t item) {
    throw TextError(kind, u_.number, u_.name,
                    {.operation = "read_free", .line = u_.line, .item = static_cast<int>(item + 1)});
  }

  bool is_comma(char c) const { return c == ',' || (c == ';' && rules_.semicolon_is_comma); }

  // Skips blanks, tabs and line ends; false at the end of the file.
  bool skip_to_value(std::size_t k) {
    for (;;) {
      if (u_.pos == u_.end && u_.fill(lookahead) == 0) {
        u_.eof_flag = true;
        return false;
      }
      char c = u_.buf[u_.pos];
      if (c == ' ' || c == '\t') {
        ++u_.pos;
      } else if (c == '\n') {
        ++u_.pos;
        ++u_.line;
      } else if (c == '\r') {
        if (u_.fill(2) >= 2 && u_.buf[u_.pos + 1] == '\n') {
          u_.pos += 2;
          ++u_.line;
        } else if (rules_.lone_carriage_return_is_blank) {
          ++u_.pos;
        } else {
          fail(ErrorKind::invalid_number, k);
        }
      } else {
        if (u_.end - u_.pos < lookahead) u_.fill(lookahead);
        return true;
      }
    }
  }

  // The common case read in place: a number of the variable's type followed
  // by a separator (or the end of the data). Anything else (a repeat count,
  // a stray character, a malformed number, a value running past the
  // look-ahead) is left to the general path, which starts again from the
  // same position.
  bool plain_value(std::size_t k) {
    const char* b = u_.buf.data() + u_.pos;
    const char* e = u_.buf.data() + u_.end;
    const ScannedNumber n = scan_number(b, e);
    const ReadItem& item = items_[k];
    const char* stop;
    if (item.kind == ReadItem::Kind::real) {
      if (n.status != RealScan::ok || !ends_value(n.end, e)) return false;
      *static_cast<double*>(item.target) = to_double(n);
      stop = n.end;
    } else {
      std::int32_t v;
      if (n.integer_end == n.mantissa || !ends_value(n.integer_end, e) || !to_int32(n, v)) return false;
      *static_cast<std::int32_t*>(item.target) = v;
      stop = n.integer_end;
    }
    u_.pos += static_cast<std::size_t>(stop - b);
    return true;
  }

  bool ends_value(const char* stop, const char* e) const {
    return stop < e ? is_separator(*stop) : u_.source_done;
  }

  bool is_separator(char c) const { return separators_[static_cast<unsigned char>(c)]; }

  // Sets tok_b_, tok_e_ to the characters up to the next separator and moves
  // the read position past them.
  void take_token() {
    const char* b = u_.buf.data() + u_.pos;
    const char* e = u_.buf.data() + u_.end;
    const char* p = b;
    bool star = false;
    while (p < e && !is_separator(*p)) star |= (*p++ == '*');
    tok_star_ = star;
    if (p < e || u_.source_done) {
      tok_b_ = b;
      tok_e_ = p;
      u_.pos += static_cast<std::size_t>(p - b);
      return;
    }
    // A token longer than the look-ahead: gather it piece by piece.
    token_.assign(b, p);
    u_.pos = u_.end;
    while (u_.fill(lookahead) > 0) {
      const char* q = u_.buf.data() + u_.pos;
      const char* qe = u_.buf.data() + u_.end;
      const char* s = q;
      while (s < qe && !is_separator(*s)) ++s;
      token_.append(q, s);
      u_.pos += static_cast<std::size_t>(s - q);
      if (s < qe) break;
    }
    tok_b_ = token_.data();
    tok_e_ = token_.data() + token_.size();
    tok_star_ = token_.find('*') != std::string::npos;
  }

  // Gives the token to variable k (or, for "r*v", to the next r variables);
  // returns the index of the next variable.
  std::size_t assign(std::size_t k) {
    const char* b = tok_b_;
    const char* e = tok_e_;
    if (!tok_star_) {
      store(k, b, e, true);
      return k + 1;
    }
    const char* p = b;
    while (p < e && is_digit(*p)) ++p;
    // An asterisk without digits before it is a repeat count only where the
    // dialect calls it a bad one; elsewhere it is part of a malformed value.
    if (p < e && *p == '*' && (p > b || rules_.bad_repeat_without_digits)) {
      std::int64_t r = 0;
      for (const char* q = b; q < p; ++q) r = std::min<std::int64_t>(r * 10 + (*q - '0'), repeat_count_cap);
      if (p == b || r == 0) fail(ErrorKind::bad_repeat, k);
      if (r > rules_.repeat_limit) fail(ErrorKind::repeat_overflow, k);
      const char* v = p + 1;
      std::size_t stop = std::min(items_.size(), k + static_cast<std::size_t>(r));
      if (v == e) return stop;  // r null values
      for (; k < stop; ++k) store(k, v, e, k + 1 == stop);
      return k;
    }
    if (rules_.bad_repeat_without_digits && (*b == '*' || signed_repeat(b, e)))
      fail(ErrorKind::bad_repeat, k);
    store(k, b, e, true);
    return k + 1;
  }

  // "+2*5": a sign, digits and the asterisk of a repeat count.
  static bool signed_repeat(const char* b, const char* e) {
    const ScannedNumber n = scan_number(b, e);
    return n.mantissa > b && n.integer_end > n.mantissa && n.integer_end < e && *n.integer_end == '*';
  }

  // Converts [b, e) for variable k. `last_of_token`: the text after the
  // number is the token's own (compact accepts "1.5x" and lets "x" start the
  // next value).
  void store(std::size_t k, const char* b, const char* e, bool last_of_token) {
    const char* stop = items_[k].kind == ReadItem::Kind::real ? store_real(k, b, e) : store_integer(k, b, e);
    ++given_;
    if (stop != e && last_of_token) stray_after_number(k);
  }

  // A real for variable k; returns the end of the number.
  const char* store_real(std::size_t k, const char* b, const char* e) {
    const ScannedNumber n = scan_number(b, e);
    double v = 0;
    if (n.status != RealScan::ok) {
      if (rules_.reads_inf_and_nan && special_real(n, e, v)) {
        *static_cast<double*>(items_[k].target) = v;
        return e;
      }
      fail(rules_.malformed_by_type_only          ? ErrorKind::bad_real
           : n.status == RealScan::exponent_field ? ErrorKind::exponent_field
                                                  : ErrorKind::invalid_number,
           k);
    }
    if (n.end != e && rules_.number_fills_its_text) fail(ErrorKind::bad_real, k);
    *static_cast<double*>(items_[k].target) = to_double(n);
    return n.end;
  }

  // An integer for variable k: sign and digits; a point or an exponent
  // letter after them is an invalid integer. Returns the end of the digits.
  const char* store_integer(std::size_t k, const char* b, const char* e) {
    const ScannedNumber n = scan_number(b, e);
    const bool digits = n.integer_end > n.mantissa;
    if (!digits || (n.integer_end != e && rules_.number_fills_its_text)) {
      if (rules_.malformed_by_type_only) fail(ErrorKind::bad_integer, k);
      fail(n.point || n.exponent_letter ? ErrorKind::invalid_integer : ErrorKind::invalid_number, k);
    }
    if (n.point || n.exponent_letter) fail(ErrorKind::invalid_integer, k);
    std::int32_t v;
    if (!to_int32(n, v)) fail(ErrorKind::integer_overflow, k);
    *static_cast<std::int32_t*>(items_[k].target) = v;
    return n.integer_end;
  }

  // A stray character after the number starts the next value, which it
  // makes an invalid number; after the call's last value it is discarded
  // with the rest of the line. (Only where the number need not fill its
  // text: elsewhere the value itself was refused.)
  void stray_after_number(std::size_t k) {
    if (k + 1 < items_.size()) fail(ErrorKind::invalid_number, k + 1);
  }

  // After a value: blanks and tabs (and a carriage return without its line
  // feed where the dialect takes it as a blank), then one comma if it comes
  // next.
  void after_value() {
    for (;;) {
      if (u_.pos == u_.end && u_.fill(1) == 0) return;
      char c = u_.buf[u_.pos];
      if (c == ' ' || c == '\t') {
        ++u_.pos;
        continue;
      }
      if (is_comma(c)) {
        ++u_.pos;
        return;
      }
      if (c != '\r' || !rules_.lone_carriage_return_is_blank || !lone_carriage_return()) return;
      ++u_.pos;
    }
  }

  // Whether the carriage return at the read position lacks its line feed.
  [[gnu::noinline]] bool lone_carriage_return() { return !(u_.fill(2) >= 2 && u_.buf[u_.pos + 1] == '\n'); }

  // The rest of the current line is discarded; meeting the end of the file
  // here sets the end-of-file flag.
  void discard_line() {
    for (;;) {
      if (u_.pos == u_.end && u_.fill(lookahead) == 0) {
        u_.eof_flag = true;
        return;
      }
      const char* b = u_.buf.data() + u_.pos;
      const void* nl = std::memchr(b, '\n', u_.end - u_.pos);
      if (nl) {
        u_.pos += static_cast<std::size_t>(static_cast<const char*>(nl) - b) + 1;
        ++u_.line;
        return;
      }
      u_.pos = u_.end;
    }
  }

  TextLayer::Unit& u_;
  const DialectRules& rules_;
  std::span<const ReadItem> items_;
  const SeparatorTable& separators_;
  std::string token_;
  const char* tok_b_ = nullptr;
  const char* tok_e_ = nullptr;
  std::size_t given_ = 0;
  bool tok_star_ = false;  // the token holds an asterisk: maybe a repeat count
};

}  // namespace

bool TextLayer::read_free(int unit, std::span<const ReadItem> items, bool end_branch) {
  last_unit_ = unit;
  last_was_read_ = true;
  any_formatted_ = true;
  format_in_force_ = "list io";
  Unit& u = input(unit);
  auto end_of_file = [&](ErrorKind kind) {
    if (end_branch) return false;
    throw TextError(kind, unit, u.name, {.operation = "read_free", .line = u.line});
  };
  if (u.eof_flag) return end_of_file(ErrorKind::end_at_start);
  values_given_ = 0;
  FreeReader reader(u, dialect_, items);
  const bool whole = reader.read();
  values_given_ = reader.given();
  if (!whole) return end_of_file(ErrorKind::end_in_read);
  return true;
}

std::string TextLayer::read_text_line(int unit) {
  last_unit_ = unit;
  last_was_read_ = true;
  any_sequential_ = true;
  any_formatted_ = true;
  format_in_force_ = "(A76)";
  Unit& u = input(unit);
  auto fail = [&](ErrorKind kind) {
    throw TextError(kind, unit, u.name, {.operation = "read_text_line", .line = u.line});
  };
  if (u.eof_flag) fail(ErrorKind::end_at_start);
  if (u.pos == u.end && u.fill(lookahead) == 0) {
    u.eof_flag = true;
    fail(ErrorKind::end_in_text_line);
  }
  // Only the first 76 columns can reach the text: the rest of the line is
  // passed over, never held, however long the line is. One column more is
  // kept to see the carriage return of a line of exactly 76.
  constexpr std::size_t kept_columns = 77;
  std::string line;
  std::size_t length = 0;
  auto keep = [&](const char* b, std::size_t n) {
    if (line.size() < kept_columns) line.append(b, std::min(n, kept_columns - line.size()));
    length += n;
  };
  for (;;) {
    const char* b = u.buf.data() + u.pos;
    const void* nl = std::memchr(b, '\n', u.end - u.pos);
    if (nl) {
      std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
      keep(b, n);
      u.pos += n + 1;
      ++u.line;
      break;
    }
    keep(b, u.end - u.pos);
    u.pos = u.end;
    if (u.fill(lookahead) == 0) {
      // A last line without its line end is still a whole line.
      u.eof_flag = true;
      break;
    }
  }
  if (length == line.size() && !line.empty() && line.back() == '\r') line.pop_back();

  // Of the line's first columns, the last ones the variable keeps (with a
  // short line padded first where the dialect pads it), then blanks to fill.
  const DialectRules& rules = rules_of(dialect_);
  std::string head = line.substr(0, rules.header_columns);
  if (rules.header_pads_short_line) head.resize(rules.header_columns, ' ');
  std::string text = head.size() > rules.header_kept ? head.substr(head.size() - rules.header_kept) : head;
  text.resize(rules.header_kept, ' ');
  format_in_force_ = {};
  return text;
}

}  // namespace text_layer
