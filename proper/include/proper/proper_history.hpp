// The orbit history as properfreq holds it: the objects of the first epoch by
// row (the line search's row rules), the epoch times, and per row and epoch
// the vectors z = (k, h) and zeta = (q, p) and the semimajor axis, with the
// epochs in which the object has a record kept as runs of consecutive
// epochs. The tables are the line search's, whose memory follows the
// records stored: about 40 bytes per record and a few per run; an epoch
// without records costs a row nothing (8 bytes in all, for its time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "spectral/load_history.hpp"
#include "spectral/row_index.hpp"
#include "spectral/series_table.hpp"

namespace proper {

class ProperHistory final : public spectral::HistorySink {
 public:
  // Epochs are numbered in 32 bits, as the series lengths are: a history of
  // more is refused before the numbers could overflow.
  static constexpr std::int64_t max_epochs = std::numeric_limits<std::int32_t>::max();

  // `epoch_limit` below max_epochs only for tests of the refusal.
  explicit ProperHistory(std::int64_t epoch_limit = max_epochs) : epoch_limit_(epoch_limit) {}

  std::vector<std::int32_t> object_of_row;  // object number of each row
  std::vector<double> time;                 // epoch times
  std::vector<std::int32_t> series_length;  // per row: 1 + last epoch with a record, 0 if none
  std::int64_t skipped_records = 0;         // records of objects not in the first epoch
  spectral::SeriesTable k, h, q, p, a;      // q, p in degrees, a in AU

  // Whether row `row` has a record in epoch `epoch` (0-based). O(log runs).
  bool has_record(std::int32_t row, std::int32_t epoch) const;

  void set_objects(std::vector<std::int32_t> objects) override;
  // Throws text_layer::ProgramError past the epoch limit.
  void add_epoch(double t) override;
  // A later record of an object in the same epoch replaces the earlier one,
  // as in the line search.
  void store(std::int32_t object, const orbit_history::ElementSet& elements) override;
  // The same at a given epoch (0-based, one already added): records of
  // objects of the first epoch in different rows may be stored on different
  // threads at once, those of one row in file order.
  void store_at(std::int32_t object, std::int32_t epoch, const orbit_history::ElementSet& elements);

  // Bytes held for the times, the tables and the runs.
  std::size_t stored_bytes() const;

 private:
  // A stretch of consecutive epochs with a record of the row.
  struct Run {
    std::int32_t first;
    std::int32_t count;
  };
  std::int64_t epoch_limit_;
  spectral::RowIndex row_of_object_;
  std::vector<std::vector<Run>> runs_;  // per row, in epoch order
};

}  // namespace proper
