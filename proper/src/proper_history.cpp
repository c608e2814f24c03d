#include "proper/proper_history.hpp"

#include <utility>

namespace proper {

void ProperHistory::set_objects(std::vector<std::int32_t> objects) {
  object_of_row = std::move(objects);
  row_of_object_ = spectral::RowIndex(object_of_row);
  const auto rows = static_cast<std::int32_t>(object_of_row.size());
  for (spectral::SeriesTable* t : {&k, &h, &q, &p, &a}) *t = spectral::SeriesTable(rows);
  series_length.assign(object_of_row.size(), 0);
  present_.assign(object_of_row.size(), {});
  time.clear();
  skipped_records = 0;
}

void ProperHistory::add_epoch(double t) {
  time.push_back(t);
  const auto epochs = static_cast<std::int32_t>(time.size());
  if (epochs % 64 == 1)
    for (auto& bits : present_) bits.push_back(0);
}

void ProperHistory::store(std::int32_t object, const orbit_history::ElementSet& el) {
  const std::int32_t r = row_of_object_.row_of(object);
  if (r == spectral::RowIndex::no_row) {
    ++skipped_records;
    return;
  }
  const auto epoch = static_cast<std::int32_t>(time.size() - 1);
  const auto [kv, hv] = orbit_history::ecc_vector(el.e, el.node, el.argper);
  const auto [qv, pv] = orbit_history::inc_vector(el.i, el.node);
  k.store(r, epoch, kv);
  h.store(r, epoch, hv);
  q.store(r, epoch, qv);
  p.store(r, epoch, pv);
  a.store(r, epoch, el.a);
  present_[static_cast<std::size_t>(r)][static_cast<std::size_t>(epoch / 64)] |= std::uint64_t{1}
                                                                                 << (epoch % 64);
  series_length[static_cast<std::size_t>(r)] = epoch + 1;
}

}  // namespace proper
