// The two dialects of the text layer and the rules in which they differ.
// Each program is built with exactly one: `compact` for driftcurve,
// pullslope, levelgrid and trackcopy, `wide` for eccpeaks and incpeaks. The
// dialect is fixed at the top of each main and passed down as a value; the
// reader, the writers and the error report share one implementation and read
// the fields of the dialect's DialectRules below, never the dialect's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace text_layer {

enum class Dialect { compact, wide };

// What happens to a value lying exactly halfway between two decimals.
enum class HalfRule { to_even, away_from_zero };

// The free-form output style: which writer renders a record.
enum class FreeStyle {
  compact,  // values joined by one blank, reals in a sign column with up to
            // `free_real_digits` significant digits, lines wrapped at
            // `free_line_limit`
  wide,     // integers and reals right-aligned in fixed columns, texts as they are
};

// The shape of the report printed when a run fails on an input, output or
// file error.
enum class ReportShape {
  state_lines,   // "<context>: <message>", "apparent state: unit ...",
                 // "last format: ...", "lately reading ... external IO"
  locator_line,  // "At <call> in <program> (unit = .., file = '..', line ..)",
                 // "Run-time error: <message>"
};

struct DialectRules {
  // ---- Numbers in F and E fields (write_fields) -----------------------------
  // Rounding of an exact half in the last shown digit. compact: to even;
  // wide: away from zero.
  HalfRule halves;
  // A negative value whose field shows only zeros (negative zero included)
  // keeps its "-". compact: no ("0.00"); wide: yes ("-0.00").
  bool minus_of_zero;

  // ---- Free-form reading (read_free) ----------------------------------------
  // A carriage return without its line feed is a blank. compact: no, it is an
  // invalid number; wide: yes.
  bool lone_carriage_return_is_blank;
  // A semicolon separates values like a comma. compact: no; wide: yes.
  bool semicolon_is_comma;
  // Largest repeat count r in "r*v"; a larger one is a repeat overflow.
  // compact: any count (one beyond the call's variables is harmless, since
  // it never carries over); wide: 200000000.
  std::int64_t repeat_limit;
  // An asterisk without digits before it ("*5"), or a signed count ("+2*5"),
  // is a bad repeat count. compact: yes; wide: no, the text is a malformed value.
  bool bad_repeat_without_digits;
  // Characters after a number within its value's text make the value bad.
  // compact: no, they start the next value ("1.5x": 1.5, then "x");
  // wide: yes.
  bool number_fills_its_text;
  // "Inf", "Infinity" and "NaN" (any case, optional sign) are read as reals.
  // compact: no; wide: yes.
  bool reads_inf_and_nan;
  // Every malformed value is reported by its variable's type alone (bad
  // real, bad integer). compact: no, the report says what was wrong (invalid
  // number, invalid integer, exponent field); wide: yes.
  bool malformed_by_type_only;

  // ---- Header lines (read_text_line, format "(A76)") ------------------------
  // Columns the line is read with, and characters the caller's variable keeps.
  std::size_t header_columns;  // 76 in both
  std::size_t header_kept;     // 50 in both
  // The kept characters are the last of the `header_columns` columns with a
  // short line padded by blanks first. compact: yes (columns 27 to 76); wide:
  // no, the last `header_kept` of the characters present.
  bool header_pads_short_line;

  // ---- Free-form writing (write_free) ---------------------------------------
  FreeStyle free_style;
  // compact: a value that would bring the line to this length starts a new
  // line; 0 in wide (no limit).
  std::size_t free_line_limit;
  // Significant digits of a real in fixed form, and in exponent form.
  // compact: 9 and 9; wide: 17 and 18.
  int free_real_digits;
  int free_exponent_digits;
  // Least digits of a free-form exponent. compact: 2 ("1.E+20");
  // wide: 3 ("1.00000000000000000E+020").
  int free_exponent_min_digits;
  // Columns of an integer, of a real, and of a real's fixed form before its
  // trailing blanks. 0 in compact (as many as the text needs); wide: 11, 25, 20.
  std::size_t free_integer_columns;
  std::size_t free_real_columns;
  std::size_t free_fixed_columns;

  // ---- The end of a failed run --------------------------------------------------
  ReportShape report;
  int failure_status;  // compact: 1; wide: 2
};

inline constexpr DialectRules compact_rules{
    .halves = HalfRule::to_even,
    .minus_of_zero = false,
    .lone_carriage_return_is_blank = false,
    .semicolon_is_comma = false,
    .repeat_limit = std::numeric_limits<std::int64_t>::max(),
    .bad_repeat_without_digits = true,
    .number_fills_its_text = false,
    .reads_inf_and_nan = false,
    .malformed_by_type_only = false,
    .header_columns = 76,
    .header_kept = 50,
    .header_pads_short_line = true,
    .free_style = FreeStyle::compact,
    .free_line_limit = 80,
    .free_real_digits = 9,
    .free_exponent_digits = 9,
    .free_exponent_min_digits = 2,
    .free_integer_columns = 0,
    .free_real_columns = 0,
    .free_fixed_columns = 0,
    .report = ReportShape::state_lines,
    .failure_status = 1,
};

inline constexpr DialectRules wide_rules{
    .halves = HalfRule::away_from_zero,
    .minus_of_zero = true,
    .lone_carriage_return_is_blank = true,
    .semicolon_is_comma = true,
    .repeat_limit = 200000000,
    .bad_repeat_without_digits = false,
    .number_fills_its_text = true,
    .reads_inf_and_nan = true,
    .malformed_by_type_only = true,
    .header_columns = 76,
    .header_kept = 50,
    .header_pads_short_line = false,
    .free_style = FreeStyle::wide,
    .free_line_limit = 0,
    .free_real_digits = 17,
    .free_exponent_digits = 18,
    .free_exponent_min_digits = 3,
    .free_integer_columns = 11,
    .free_real_columns = 25,
    .free_fixed_columns = 20,
    .report = ReportShape::locator_line,
    .failure_status = 2,
};

constexpr const DialectRules& rules_of(Dialect dialect) {
  return dialect == Dialect::compact ? compact_rules : wide_rules;
}

}  // namespace text_layer
