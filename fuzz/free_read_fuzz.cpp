// The free-form reader of one dialect (FUZZ_DIALECT) on any file: records of
// one to eight integer and real variables, read until the end of the file or
// an error. Properties: every error is one of the dialect's classifications
// with a report of the dialect's shape; memory stays within a bound of the
// input's size; the end branch is reported only when it was asked for.
#include <cstdint>
#include <vector>

#include "fuzz_support.hpp"
#include "text/text_layer.hpp"

using namespace text_layer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t count = 1 + (data[0] & 7);
  const bool end_branch = (data[0] & 8) != 0;
  const std::uint8_t kinds = data[1];
  const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);
  suite_fuzz::write_input("input.txt", file);

  const std::size_t before = suite_fuzz::live_bytes();
  suite_fuzz::reset_peak();
  {
    TextLayer io(FUZZ_DIALECT);
    std::vector<std::int32_t> ints(count, 0);
    std::vector<double> reals(count, 0.0);
    std::vector<ReadItem> items;
    for (std::size_t k = 0; k < count; ++k) {
      if (kinds & (1u << k))
        items.emplace_back(ints[k]);
      else
        items.emplace_back(reals[k]);
    }
    try {
      io.open_existing(1, "input.txt");
      for (int record = 0; record < 64; ++record) {
        if (!io.read_free(1, items, end_branch)) {
          suite_fuzz::require(end_branch, "an end branch that was not asked for");
          break;
        }
      }
      io.close_unit(1);
    } catch (const TextError& e) {
      suite_fuzz::check_read_error(io, e);
    }
  }
  suite_fuzz::require(suite_fuzz::peak_bytes() - before <= (std::size_t{3} << 20) + 16 * size,
                      "memory beyond the bound of the input's size");
  return 0;
}
