// The text of a real in free-form input: [sign] digits [. digits] [exponent],
// at least one mantissa digit; the exponent is a letter E, e, D or d with an
// optional sign and digits, or a sign and digits directly after the
// mantissa ("1.5-3" is 0.0015). The text is converted to the nearest double.
#pragma once

namespace suite {

enum class RealScan {
  ok,
  no_number,       // no mantissa digit: a letter, a lone point or sign
  exponent_field,  // an exponent letter or sign not followed by a digit
};

// Scans the real at the start of [b, e); on success stores the nearest
// double in `value` and the end of the number in `end` (characters after it
// are left to the caller).
RealScan parse_real(const char* b, const char* e, double& value, const char*& end);

}  // namespace suite
