// Items of a record: values handed to the writers, variables filled by the
// free-form reader.
#pragma once

#include <cstdint>
#include <string_view>

namespace text_layer {

// One value of a record to be written: a 32-bit integer, a 64-bit real or a
// text (written with every character, trailing blanks included).
struct Value {
  enum class Kind { integer, real, text };
  Kind kind;
  std::int32_t integer = 0;
  double real = 0.0;
  std::string_view text;

  Value(std::int32_t v) : kind(Kind::integer), integer(v) {}
  Value(double v) : kind(Kind::real), real(v) {}
  Value(std::string_view v) : kind(Kind::text), text(v) {}
  Value(const char* v) : kind(Kind::text), text(v) {}
};

// One variable of a free-form read, filled in place (a null value leaves it
// as it was).
struct ReadItem {
  enum class Kind { integer, real };
  Kind kind;
  void* target;

  ReadItem(std::int32_t& v) : kind(Kind::integer), target(&v) {}
  ReadItem(double& v) : kind(Kind::real), target(&v) {}
};

}  // namespace text_layer
