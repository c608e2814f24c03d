// Numbers inside messages (error reports, refusals, notes): an integer's
// digits, a real's shortest text that reads back as the same double ("50",
// "0.33", "1e-07", "inf"; any NaN "nan"). The one writer of them; records
// are written by their fields' and styles' writers.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

namespace text_layer {

std::string number_text(double value);
std::string number_text(std::int64_t value);
// Any other integer type, without a choice between the two above.
template <std::integral I>
std::string number_text(I value) {
  return number_text(static_cast<std::int64_t>(value));
}

}  // namespace text_layer
