#include "decimal_digits.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

namespace text_layer {
namespace {

// True when the magnitude lies exactly halfway between two decimals with
// `fraction` digits after the point. With the magnitude written m * 2^e and m
// odd, its exact expansion has -e fraction digits, the last one a 5; it is a
// half exactly when that digit is the one just past the field.
bool is_fixed_half(double magnitude, int fraction) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e;
  if (biased == 0) {
    if (m == 0) return false;
    e = -1074;
  } else {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
  e += std::countr_zero(m);
  return e == -(fraction + 1);
}

// Adds one unit in the last digit of the decimal text buf[0..len), skipping
// the point; a carry out of the first digit prepends a "1". Returns the new
// length.
std::size_t add_last_unit(char* buf, std::size_t len) {
  for (std::size_t i = len; i-- > 0;) {
    if (buf[i] == '.') continue;
    if (buf[i] != '9') {
      ++buf[i];
      return len;
    }
    buf[i] = '0';
  }
  std::memmove(buf + 1, buf, len);
  buf[0] = '1';
  return len + 1;
}

// Stack room for the usual digit counts, heap for absurd ones.
class Scratch {
 public:
  explicit Scratch(std::size_t size) {
    if (size > sizeof small_) {
      big_ = std::make_unique<char[]>(size);
      ptr_ = big_.get();
    }
  }
  char* data() { return ptr_; }

 private:
  char small_[128];
  std::unique_ptr<char[]> big_;
  char* ptr_ = small_;
};

// Parses to_chars scientific output "d.ddde+XX" / "de+XX": copies the first
// `count` mantissa digits to `digits` and returns the exponent.
int split_scientific(const char* text, const char* end, char* digits, int count) {
  digits[0] = text[0];
  if (count > 1) std::memcpy(digits + 1, text + 2, static_cast<std::size_t>(count - 1));
  const char* e = end;
  while (*--e != 'e') {
  }
  int exponent = 0;
  std::from_chars(e + 2, end, exponent);
  return e[1] == '-' ? -exponent : exponent;
}

// True when every digit of the exact expansion after the first `count`
// significant ones is zero.
bool is_exact_to(double magnitude, int count) {
  // 767 significant digits hold any double exactly.
  char exact[800];
  const auto r = std::to_chars(exact, exact + sizeof exact, magnitude, std::chars_format::scientific, 780);
  // exact[0] is the first digit, exact[1] the point, exact[1 + k] digit k + 1.
  for (const char* p = exact + 1 + count; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '0') return false;
  }
  return true;
}

}  // namespace

std::size_t fixed_digits(char* buf, double magnitude, int fraction, HalfRule rule) {
  char* const end = buf + fixed_digits_room(fraction);
  if (rule == HalfRule::away_from_zero && is_fixed_half(magnitude, fraction)) {
    // One more digit is exact and ends in the 5; drop it (and a bare point)
    // and round up in magnitude.
    const auto r = std::to_chars(buf, end - 1, magnitude, std::chars_format::fixed, fraction + 1);
    std::size_t len = static_cast<std::size_t>(r.ptr - buf) - 1;
    if (fraction == 0) --len;
    return add_last_unit(buf, len);
  }
  // to_chars rounds on the exact binary value, halves to even.
  const auto r = std::to_chars(buf, end, magnitude, std::chars_format::fixed, fraction);
  return static_cast<std::size_t>(r.ptr - buf);
}

int significant_digits(char* digits, double magnitude, int count, HalfRule rule) {
  Scratch scratch(static_cast<std::size_t>(count) + 16);
  char* text = scratch.data();
  char* const end = text + count + 16;
  if (rule == HalfRule::away_from_zero) {
    // A half shows as a 5 in the digit past the last kept one; only then is
    // the exact expansion needed to tell it from a near half.
    const auto r = std::to_chars(text, end, magnitude, std::chars_format::scientific, count);
    const char* e = r.ptr;
    while (*--e != 'e') {
    }
    if (e[-1] == '5' && is_exact_to(magnitude, count + 1)) {
      int exponent = split_scientific(text, r.ptr, digits, count);
      int i = count;
      while (i-- > 0 && digits[i] == '9') digits[i] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits[0] = '1';  // 9.99...95 became 10.00...0
        ++exponent;
      }
      return exponent;
    }
  }
  const auto r = std::to_chars(text, end, magnitude, std::chars_format::scientific, count - 1);
  return split_scientific(text, r.ptr, digits, count);
}

}  // namespace text_layer
