// The line search's reading of the orbit history (both passes, the wide
// dialect) on any file. Properties: every error is one of the wide
// dialect's read classifications; the loaded tables agree with one another
// (a series length per row, no longer than the epochs read); memory stays
// within a bound of the input's size, whatever the epoch counts say.
#include <cstdint>

#include "fuzz_support.hpp"
#include "spectral/load_history.hpp"
#include "text/text_layer.hpp"

using namespace text_layer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  suite_fuzz::write_input("orbitas.sal", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t before = suite_fuzz::live_bytes();
  suite_fuzz::reset_peak();
  {
    TextLayer io(Dialect::wide);
    spectral::SeriesHistory history;
    try {
      spectral::load_history(io, spectral::eccentricity_h, history);
      suite_fuzz::require(history.series_length.size() == history.object_of_row.size(),
                          "a series length table of another size than the rows");
      std::vector<double> row(static_cast<std::size_t>(history.epochs) + 1);
      for (std::size_t r = 0; r < history.series_length.size(); ++r) {
        const std::int32_t n = history.series_length[r];
        suite_fuzz::require(n >= 0 && n <= history.epochs, "a series longer than the history");
        history.table.copy_row(static_cast<std::int32_t>(r), n, row.data());
      }
    } catch (const TextError& e) {
      suite_fuzz::check_read_error(io, e);
    }
  }
  // The unit's buffer, the rows of the first epoch and the records stored.
  suite_fuzz::require(suite_fuzz::peak_bytes() - before <= (std::size_t{3} << 20) + 64 * size,
                      "memory beyond the bound of the input's size");
  return 0;
}
