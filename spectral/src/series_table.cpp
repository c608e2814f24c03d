#include "spectral/series_table.hpp"

#include <algorithm>

namespace spectral {

namespace {

// Chunk and place within it of value number j of a row.
struct Place {
  std::size_t chunk;
  std::size_t offset;
};

Place place_of(std::int64_t j) {
  if (j < SeriesTable::first_chunk_values) return {0, static_cast<std::size_t>(j)};
  const std::int64_t k = j - SeriesTable::first_chunk_values;
  return {static_cast<std::size_t>(1 + k / SeriesTable::chunk_values),
          static_cast<std::size_t>(k % SeriesTable::chunk_values)};
}

}  // namespace

SeriesTable::SeriesTable(std::int32_t rows) : rows_(static_cast<std::size_t>(std::max(rows, 0))) {}

double SeriesTable::value_at(const Row& r, std::int64_t j) {
  const Place p = place_of(j);
  return r.chunks[p.chunk][p.offset];
}

void SeriesTable::append(Row& r, double value) {
  if (r.next == r.chunk_end) {
    const Place p = place_of(r.size);
    const auto room = static_cast<std::size_t>(p.chunk == 0 ? first_chunk_values : chunk_values);
    r.chunks.push_back(std::make_unique_for_overwrite<double[]>(room));
    r.next = r.chunks.back().get();
    r.chunk_end = r.next + room;
  }
  *r.next++ = value;
  ++r.size;
}

void SeriesTable::store_elsewhere(Row& r, std::int64_t epoch, double value) {
  if (epoch == r.last_epoch + 1) {
    append(r, value);
  } else if (epoch == r.last_epoch) {
    r.next[-1] = value;  // a later record of the same epoch
  } else {
    r.runs.push_back(Run{epoch, r.size});
    append(r, value);
  }
  r.last_epoch = epoch;
}

double SeriesTable::cell(std::int32_t row, std::int64_t epoch) const {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  // The last run that starts at or before the epoch.
  auto it = std::upper_bound(r.runs.begin(), r.runs.end(), epoch,
                             [](std::int64_t e, const Run& run) { return e < run.first; });
  if (it == r.runs.begin()) return 0.0;
  --it;
  const std::int64_t end = (it + 1 == r.runs.end() ? r.size : (it + 1)->start);
  const std::int64_t j = it->start + (epoch - it->first);
  return j < end ? value_at(r, j) : 0.0;
}

void SeriesTable::copy_row(std::int32_t row, std::int32_t count, double* out) const {
  std::fill(out, out + std::max(count, 0), 0.0);
  const Row& r = rows_[static_cast<std::size_t>(row)];
  for (std::size_t k = 0; k < r.runs.size(); ++k) {
    const Run& run = r.runs[k];
    if (run.first >= count) break;
    const std::int64_t end = k + 1 == r.runs.size() ? r.size : r.runs[k + 1].start;
    const std::int64_t last = std::min<std::int64_t>(end, run.start + (count - run.first));
    for (std::int64_t j = run.start; j < last; ++j) out[run.first + (j - run.start)] = value_at(r, j);
  }
}

std::size_t SeriesTable::stored_bytes() const {
  std::size_t bytes = rows_.capacity() * sizeof(Row);
  for (const Row& r : rows_) {
    bytes += r.runs.capacity() * sizeof(Run) + r.chunks.capacity() * sizeof(std::unique_ptr<double[]>);
    for (std::size_t c = 0; c < r.chunks.size(); ++c)
      bytes += static_cast<std::size_t>(c == 0 ? first_chunk_values : chunk_values) * sizeof(double);
  }
  return bytes;
}

}  // namespace spectral
