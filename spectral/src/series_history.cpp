#include "spectral/series_history.hpp"

#include <limits>
#include <utility>

#include "text/text_error.hpp"

namespace spectral {

void SeriesHistory::set_objects(std::vector<std::int32_t> objects) {
  object_of_row = std::move(objects);
  row_of_object = RowIndex(object_of_row);
  series_length.assign(object_of_row.size(), 0);
  table = SeriesTable(static_cast<std::int32_t>(object_of_row.size()));
  time.assign(2, 0.0);
  epochs = 0;
  skipped_records = 0;
}

void SeriesHistory::add_epoch(double t) {
  // The epoch count is written as a 32-bit integer ("son" line): a history
  // with more epochs is refused before the counter could overflow.
  if (epochs == std::numeric_limits<std::int32_t>::max())
    throw text_layer::ProgramError("the history holds more than 2147483647 epochs");
  if (static_cast<std::size_t>(epochs) < time.size()) {
    time[static_cast<std::size_t>(epochs)] = t;
  } else {
    time.push_back(t);
  }
  ++epochs;
}

void SeriesHistory::store(std::int32_t object, double value) {
  store_at(object, epochs - 1, value, skipped_records);
}

void SeriesHistory::store_at(std::int32_t object, std::int32_t epoch, double value, std::int64_t& skipped) {
  const std::int32_t row = row_of_object.row_of(object);
  if (row == RowIndex::no_row) {
    ++skipped;
    return;
  }
  table.store(row, epoch, value);
  series_length[static_cast<std::size_t>(row)] = epoch + 1;
}

}  // namespace spectral
