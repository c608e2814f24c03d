#include "extract/track_file_name.hpp"

#include "text/message_number.hpp"
#include "text/text_error.hpp"

namespace extract {

std::string track_file_name(std::int32_t object) {
  if (object < 0 || object > 9999)
    throw text_layer::ProgramError("object number " + text_layer::number_text(object) +
                                   " is outside 0 to 9999 and has no four-digit file name");
  static constexpr char digit[] = "0123456789";
  const std::int32_t d1 = object / 1000, r1 = object - 1000 * d1;
  const std::int32_t d2 = r1 / 100, r2 = r1 - 100 * d2;
  const std::int32_t d3 = r2 / 10, d4 = r2 - 10 * d3;
  std::string name = "trk";
  for (std::int32_t d : {d1, d2, d3, d4}) name += digit[d];
  return name + ".dat";
}

}  // namespace extract
