#include "proper/proper_history.hpp"

#include <utility>

namespace proper {

void ProperHistory::set_objects(std::vector<std::int32_t> objects) {
  object_of_row = std::move(objects);
  row_of_object_ = spectral::RowIndex(object_of_row);
  rows.assign(object_of_row.size(), ProperRow{});
  time.clear();
  skipped_records = 0;
}

void ProperHistory::add_epoch(double t) { time.push_back(t); }

void ProperHistory::store(std::int32_t object, const orbit_history::ElementSet& el) {
  const std::int32_t r = row_of_object_.row_of(object);
  if (r == spectral::RowIndex::no_row || time.empty()) {
    ++skipped_records;
    return;
  }
  const auto [k, h] = orbit_history::ecc_vector(el.e, el.node, el.argper);
  const auto [q, p] = orbit_history::inc_vector(el.i, el.node);
  const ProperSample s{k, h, q, p, el.a};
  ProperRow& row = rows[static_cast<std::size_t>(r)];
  const auto epoch = static_cast<std::int32_t>(time.size() - 1);
  if (!row.epoch.empty() && row.epoch.back() == epoch) {
    row.sample.back() = s;
  } else {
    row.epoch.push_back(epoch);
    row.sample.push_back(s);
  }
}

}  // namespace proper
