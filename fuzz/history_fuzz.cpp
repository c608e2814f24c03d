// The line search's reading of the orbit history (both passes, the wide
// dialect) on any file, on one thread and on three. Properties: every error
// is one of the wide dialect's read classifications; the loaded tables agree
// with one another (a series length per row, no longer than the epochs
// read); one thread and three load the same tables or stop with the same
// report; memory stays within a bound of the input's size, whatever the
// epoch counts say.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "spectral/load_history.hpp"
#include "text/text_layer.hpp"

using namespace text_layer;

namespace {

// What a load left: the report of its error, or the tables as text.
std::string load(int threads) {
  TextLayer io(Dialect::wide);
  spectral::SeriesHistory history;
  try {
    spectral::load_history(io, spectral::eccentricity_h, history, threads);
  } catch (const TextError& e) {
    suite_fuzz::check_read_error(io, e);
    return "error " + io.error_report(e);
  }
  suite_fuzz::require(history.series_length.size() == history.object_of_row.size(),
                      "a series length table of another size than the rows");
  std::string tables = "epochs " + std::to_string(history.epochs) + "\n";
  std::vector<double> row(static_cast<std::size_t>(history.epochs) + 1);
  for (std::size_t r = 0; r < history.series_length.size(); ++r) {
    const std::int32_t n = history.series_length[r];
    suite_fuzz::require(n >= 0 && n <= history.epochs, "a series longer than the history");
    history.table.copy_row(static_cast<std::int32_t>(r), n, row.data());
    tables += std::to_string(history.object_of_row[r]) + ":";
    for (std::int32_t k = 0; k < n; ++k)
      tables.append(reinterpret_cast<const char*>(&row[k]), sizeof(double));
    tables += "\n";
  }
  for (std::int32_t k = 0; k < history.epochs && k < static_cast<std::int32_t>(history.time.size()); ++k)
    tables.append(reinterpret_cast<const char*>(&history.time[static_cast<std::size_t>(k)]), sizeof(double));
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  suite_fuzz::write_input("orbitas.sal", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t before = suite_fuzz::live_bytes();
  suite_fuzz::reset_peak();
  const std::string one = load(1);
  // The unit's buffer, the rows of the first epoch and the records stored.
  suite_fuzz::require(suite_fuzz::peak_bytes() - before <= (std::size_t{3} << 20) + 64 * size,
                      "memory beyond the bound of the input's size");
  const std::string three = load(3);
  suite_fuzz::require(one == three, "three threads load another history than one");
  return 0;
}
