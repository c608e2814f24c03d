// The orbit history as properfreq holds it: the objects of the first epoch by
// row (the line search's row rules), the epoch times, and per row only the
// epochs in which the object has a record, with its vectors z and zeta.
#pragma once

#include <cstdint>
#include <vector>

#include "spectral/load_history.hpp"
#include "spectral/row_index.hpp"

namespace proper {

// One record of an object: eccentricity vector (k, h), inclination vector
// (q, p) in degrees, and the semimajor axis in AU.
struct ProperSample {
  double k = 0, h = 0, q = 0, p = 0, a = 0;
};

struct ProperRow {
  std::vector<std::int32_t> epoch;   // epochs with a record, increasing (0-based)
  std::vector<ProperSample> sample;  // the record of each of those epochs
};

class ProperHistory final : public spectral::HistorySink {
 public:
  std::vector<std::int32_t> object_of_row;  // object number of each row
  std::vector<ProperRow> rows;
  std::vector<double> time;                 // epoch times
  std::int64_t skipped_records = 0;         // records of objects not in the first epoch

  void set_objects(std::vector<std::int32_t> objects) override;
  void add_epoch(double t) override;
  // A later record of an object in the same epoch replaces the earlier one,
  // as in the line search.
  void store(std::int32_t object, const orbit_history::ElementSet& elements) override;

 private:
  spectral::RowIndex row_of_object_;
};

}  // namespace proper
