#include "proper/proper_history.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "text/text_error.hpp"

namespace proper {

bool ProperHistory::has_record(std::int32_t row, std::int32_t epoch) const {
  const std::vector<Run>& runs = runs_[static_cast<std::size_t>(row)];
  // The last run that starts at or before the epoch.
  auto it = std::upper_bound(runs.begin(), runs.end(), epoch,
                             [](std::int32_t e, const Run& run) { return e < run.first; });
  if (it == runs.begin()) return false;
  --it;
  return epoch - it->first < it->count;
}

void ProperHistory::set_objects(std::vector<std::int32_t> objects) {
  object_of_row = std::move(objects);
  row_of_object_ = spectral::RowIndex(object_of_row);
  const auto rows = static_cast<std::int32_t>(object_of_row.size());
  for (spectral::SeriesTable* t : {&k, &h, &q, &p, &a}) *t = spectral::SeriesTable(rows);
  series_length.assign(object_of_row.size(), 0);
  runs_.assign(object_of_row.size(), {});
  time.clear();
  skipped_records = 0;
}

void ProperHistory::add_epoch(double t) {
  if (static_cast<std::int64_t>(time.size()) >= epoch_limit_)
    throw text_layer::ProgramError("the history holds more than " + std::to_string(epoch_limit_) + " epochs");
  time.push_back(t);
}

void ProperHistory::store(std::int32_t object, const orbit_history::ElementSet& el) {
  store_at(object, static_cast<std::int32_t>(time.size() - 1), el);
}

void ProperHistory::store_at(std::int32_t object, std::int32_t epoch, const orbit_history::ElementSet& el) {
  const std::int32_t r = row_of_object_.row_of(object);
  if (r == spectral::RowIndex::no_row) {
    ++skipped_records;
    return;
  }
  const auto [kv, hv] = orbit_history::ecc_vector(el.e, el.node, el.argper);
  const auto [qv, pv] = orbit_history::inc_vector(el.i, el.node);
  k.store(r, epoch, kv);
  h.store(r, epoch, hv);
  q.store(r, epoch, qv);
  p.store(r, epoch, pv);
  a.store(r, epoch, el.a);
  std::vector<Run>& runs = runs_[static_cast<std::size_t>(r)];
  if (runs.empty() || runs.back().first + runs.back().count < epoch) {
    runs.push_back({epoch, 1});
  } else if (runs.back().first + runs.back().count == epoch) {
    ++runs.back().count;
  }  // else a second record in this epoch: the run has it already
  series_length[static_cast<std::size_t>(r)] = epoch + 1;
}

std::size_t ProperHistory::stored_bytes() const {
  std::size_t bytes = time.capacity() * sizeof(double) +
                      (object_of_row.capacity() + series_length.capacity()) * sizeof(std::int32_t) +
                      runs_.capacity() * sizeof(std::vector<Run>);
  for (const std::vector<Run>& runs : runs_) bytes += runs.capacity() * sizeof(Run);
  for (const spectral::SeriesTable* t : {&k, &h, &q, &p, &a}) bytes += t->stored_bytes();
  return bytes;
}

}  // namespace proper
