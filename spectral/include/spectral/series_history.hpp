// The orbit history as the line search holds it after loading: the objects
// of the first epoch by row, the epoch times, and every row's series.
#pragma once

#include <cstdint>
#include <vector>

#include "spectral/row_index.hpp"
#include "spectral/series_table.hpp"

namespace spectral {

struct SeriesHistory {
  std::vector<std::int32_t> object_of_row;  // object number of each row
  RowIndex row_of_object;                   // row of an object number
  std::vector<std::int32_t> series_length;  // per row: 1 + last epoch with a record, 0 if none
  std::vector<double> time;                 // epoch times; at least two entries, 0 past the end
  SeriesTable table;                        // series value per row and epoch
  std::int32_t epochs = 0;                  // epochs read
  std::int64_t skipped_records = 0;         // records of objects not in the first epoch

  // Rows for the objects of the first epoch, in their order.
  void set_objects(std::vector<std::int32_t> objects);
  // Starts the next epoch at time t.
  void add_epoch(double t);
  // Stores the value of an object's record in the current epoch; a record of
  // an object not in the first epoch is counted and dropped.
  void store(std::int32_t object, double value);
  // The same at a given epoch (0-based, one already added), the dropped
  // record counted in `skipped`: records of different rows may be stored on
  // different threads at once, those of one row in file order.
  void store_at(std::int32_t object, std::int32_t epoch, double value, std::int64_t& skipped);
};

}  // namespace spectral
