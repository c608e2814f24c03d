#include "text/message_number.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "number_text.hpp"

namespace text_layer {

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";  // whatever its sign bit
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::string(buf, end);
}

std::string number_text(std::int64_t value) { return std::string(IntegerText(value).view()); }

}  // namespace text_layer
