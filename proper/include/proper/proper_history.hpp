// The orbit history as properfreq holds it: the objects of the first epoch by
// row (the line search's row rules), the epoch times, and per row and epoch
// the vectors z = (k, h) and zeta = (q, p) and the semimajor axis, with a mark
// of the epochs in which the object has a record. The tables are the line
// search's, whose memory follows the records stored: about 40 bytes per
// record, and a bit per object and epoch for the marks.
#pragma once

#include <cstdint>
#include <vector>

#include "spectral/load_history.hpp"
#include "spectral/row_index.hpp"
#include "spectral/series_table.hpp"

namespace proper {

class ProperHistory final : public spectral::HistorySink {
 public:
  std::vector<std::int32_t> object_of_row;  // object number of each row
  std::vector<double> time;                 // epoch times
  std::vector<std::int32_t> series_length;  // per row: 1 + last epoch with a record, 0 if none
  std::int64_t skipped_records = 0;         // records of objects not in the first epoch
  spectral::SeriesTable k, h, q, p, a;      // q, p in degrees, a in AU

  // Whether row `row` has a record in epoch `epoch` (0-based).
  bool has_record(std::int32_t row, std::int32_t epoch) const {
    const auto& bits = present_[static_cast<std::size_t>(row)];
    return (bits[static_cast<std::size_t>(epoch / 64)] >> (epoch % 64)) & 1u;
  }

  void set_objects(std::vector<std::int32_t> objects) override;
  void add_epoch(double t) override;
  // A later record of an object in the same epoch replaces the earlier one,
  // as in the line search.
  void store(std::int32_t object, const orbit_history::ElementSet& elements) override;

 private:
  spectral::RowIndex row_of_object_;
  std::vector<std::vector<std::uint64_t>> present_;  // per row, one bit per epoch
};

}  // namespace proper
