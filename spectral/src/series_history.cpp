#include "spectral/series_history.hpp"

#include <utility>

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
  if (static_cast<std::size_t>(epochs) < time.size()) {
    time[static_cast<std::size_t>(epochs)] = t;
  } else {
    time.push_back(t);
  }
  ++epochs;
  table.grow_to(epochs);
}

void SeriesHistory::store(std::int32_t object, double value) {
  const std::int32_t row = row_of_object.row_of(object);
  if (row == RowIndex::no_row) {
    ++skipped_records;
    return;
  }
  table.cell(row, epochs - 1) = value;
  series_length[static_cast<std::size_t>(row)] = epochs;
}

}  // namespace spectral
