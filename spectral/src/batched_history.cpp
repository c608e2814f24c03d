#include "spectral/batched_history.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <utility>

#include "history/history.hpp"
#include "spectral/series_history.hpp"
#include "threads/team_failure.hpp"

namespace spectral {

namespace {

constexpr std::size_t malloc_overhead = 16;

std::size_t capacity_for(std::int64_t n) { return n <= 0 ? 0 : std::bit_ceil(static_cast<std::uint64_t>(n)); }

// The line search's loading into the temporary file, the records set aside
// on the converting threads, with its own table (no rows) told every epoch
// first: it refuses where the loading would.
class SeriesToSpill final : public SeriesSink {
 public:
  SeriesToSpill(SpilledHistory& spilled, int groups)
      : spilled_(spilled), skipped_(static_cast<std::size_t>(std::max(groups, 1))) {}
  void set_objects(std::vector<std::int32_t> objects) override {
    probe_.set_objects({});
    spilled_.set_objects(std::move(objects));
  }
  void epoch(const orbit_history::EpochBlock& block) override {
    probe_.add_epoch(block.t);
    spilled_.add_epoch(block.t);
  }
  void record(const orbit_history::ObjectElements& record, double value) override {
    spilled_.add(record.number, &value);
  }
  int groups() const override { return static_cast<int>(skipped_.size()); }
  int group_of(std::int32_t number) const override { return spilled_.group_of(number, groups()); }
  void store(int group, std::int32_t number, std::int32_t epoch, double value) override {
    spilled_.add_at(number, epoch, &value, skipped_[static_cast<std::size_t>(group)].count);
  }
  // The records the groups left out, into the history's count.
  void add_skipped() {
    for (Skipped& s : skipped_) spilled_.add_skipped(std::exchange(s.count, 0));
  }

 private:
  struct alignas(64) Skipped {
    std::int64_t count = 0;
  };
  SeriesHistory probe_;
  SpilledHistory& spilled_;
  std::vector<Skipped> skipped_;
};

class ElementsToSpill final : public HistorySink {
 public:
  ElementsToSpill(HistorySink& probe, SpilledHistory& spilled) : probe_(probe), spilled_(spilled) {}
  void set_objects(std::vector<std::int32_t> objects) override {
    probe_.set_objects({});
    spilled_.set_objects(std::move(objects));
  }
  void add_epoch(double t) override {
    probe_.add_epoch(t);
    spilled_.add_epoch(t);
  }
  void store(std::int32_t object, const orbit_history::ElementSet& el) override {
    const double v[6] = {el.a, el.e, el.i, el.node, el.argper, el.M};
    spilled_.add(object, v);
  }

 private:
  HistorySink& probe_;
  SpilledHistory& spilled_;
};

}  // namespace

std::size_t RowCost::bytes(std::int64_t values, std::int64_t runs) const {
  // A series table's row: its header, a first chunk of 8 values, chunks of
  // 512, the vectors of chunk pointers and of runs (grown by doubling).
  std::size_t table = 56;
  if (values > 0) {
    const std::int64_t chunks = 1 + (std::max<std::int64_t>(values - 8, 0) + 511) / 512;
    table += 64 + malloc_overhead + static_cast<std::size_t>(chunks - 1) * (4096 + malloc_overhead) +
             capacity_for(chunks) * 8 + malloc_overhead;
  }
  if (runs > 0) table += capacity_for(runs) * 16 + malloc_overhead;
  // Besides the tables: the object, its series length and its slot in the
  // row index.
  return static_cast<std::size_t>(tables) * table + capacity_for(runs) * bytes_per_run + 16;
}

BatchMemory BatchMemory::share(std::uint64_t budget) {
  BatchMemory m;
  m.buffers = std::clamp<std::uint64_t>(budget / 8, std::uint64_t{64} << 10, std::uint64_t{256} << 20);
  m.bucket_buffer = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(m.buffers / 256, std::uint64_t{4} << 10, std::uint64_t{1} << 20));
  return m;
}

SpilledHistory::SpilledHistory(int values, const BatchMemory& memory, const RowShare& share)
    : values_(values), memory_(memory), share_(share) {}

void SpilledHistory::set_objects(std::vector<std::int32_t> objects) {
  object_of_row_ = std::move(objects);
  row_of_object_ = RowIndex(object_of_row_);
  const std::size_t rows = object_of_row_.size();
  first_row_ = share_.first(static_cast<std::int32_t>(rows));
  end_row_ = share_.end(static_cast<std::int32_t>(rows));
  last_epoch_.assign(rows, -1);
  stored_.assign(rows, 0);
  runs_.assign(rows, 0);
  times_.clear();
  skipped_ = 0;
  const auto most = std::max<std::uint64_t>(memory_.buffers / memory_.bucket_buffer, 1);
  const auto buckets = static_cast<int>(std::clamp<std::uint64_t>(end_row_ - first_row_, 1, most));
  spill_ = std::make_unique<RecordSpill>(buckets, values_, memory_.bucket_buffer);
}

void SpilledHistory::add_epoch(double t) { times_.push_back(t); }

int SpilledHistory::bucket_of(std::int32_t row) const {
  const std::int64_t rows = end_row_ - first_row_;
  return static_cast<int>((std::int64_t{row} - first_row_) * spill_->buckets() / rows);
}

void SpilledHistory::add(std::int32_t object, const double* values) {
  add_at(object, static_cast<std::int32_t>(times_.size() - 1), values, skipped_);
}

void SpilledHistory::add_at(std::int32_t object, std::int32_t epoch, const double* values,
                            std::int64_t& skipped) {
  const std::int32_t row = row_of_object_.row_of(object);
  if (row == RowIndex::no_row) {
    ++skipped;
    return;
  }
  if (row < first_row_ || row >= end_row_) return;  // another process's
  const auto r = static_cast<std::size_t>(row);
  if (last_epoch_[r] != epoch) {
    if (last_epoch_[r] < 0 || last_epoch_[r] != epoch - 1) ++runs_[r];
    ++stored_[r];
    last_epoch_[r] = epoch;
  }
  spill_->add(bucket_of(row), epoch, row, values);
}

int SpilledHistory::group_of(std::int32_t object, int groups) const {
  const std::int32_t row = row_of_object_.row_of(object);
  if (row < first_row_ || row >= end_row_) return 0;  // left out: any group
  // Whole buckets to a group: a bucket's buffer is filled by one thread.
  return static_cast<int>(std::int64_t{bucket_of(row)} * groups / spill_->buckets());
}

void SpilledHistory::finish() {
  if (spill_) spill_->finish();
  last_epoch_ = {};
  // What the reading's threads freed goes back to the system before the
  // tables are built: their arenas would otherwise keep it.
  ::malloc_trim(0);
}

RowBatch SpilledHistory::batch_from(std::int32_t first, std::uint64_t table_bytes,
                                    const RowCost& cost) const {
  // The index: per row its object, slot in the row index and counts (some
  // 40 bytes), per epoch its time, here and in each batch's own copy.
  const std::uint64_t index =
      40 * static_cast<std::uint64_t>(object_of_row_.size()) + 16 * static_cast<std::uint64_t>(times_.size());
  const std::uint64_t room = table_bytes > index ? table_bytes - index : 0;
  RowBatch batch{first, 0};
  std::uint64_t used = 0;
  for (auto r = static_cast<std::size_t>(first); r < static_cast<std::size_t>(end_row_); ++r) {
    const std::uint64_t c = cost.bytes(stored_[r], runs_[r]);
    if (batch.count > 0 && used + c > room) break;
    ++batch.count;
    used += c;
  }
  return batch;
}

std::vector<RowBatch> SpilledHistory::plan(std::uint64_t table_bytes, const RowCost& cost) const {
  std::vector<RowBatch> batches;
  for (std::int32_t r = first_row_; r < end_row_; r += batches.back().count)
    batches.push_back(batch_from(r, table_bytes, cost));
  return batches;
}

BatchPlanner::BatchPlanner(const SpilledHistory& spilled, std::uint64_t budget, std::uint64_t table_bytes,
                           const RowCost& cost)
    : spilled_(spilled), budget_(budget), room_(table_bytes), cost_(cost), row_(spilled.first_row()) {}

bool BatchPlanner::next(RowBatch& batch) {
  if (row_ >= spilled_.end_row()) return false;
  batch = spilled_.batch_from(row_, first_ ? room_ / 2 : room_, cost_);
  row_ += batch.count;
  first_ = false;
  return true;
}

void BatchPlanner::measure() {
  const std::uint64_t resident = resident_bytes();
  if (resident > budget_) room_ = room_ > resident - budget_ ? room_ - (resident - budget_) : 0;
}

std::uint64_t resident_bytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  // "size resident shared ...", in pages.
  const char* at = std::find(text, text + n, ' ');
  std::uint64_t pages = 0;
  for (++at; at < text + n && *at >= '0' && *at <= '9'; ++at)
    pages = pages * 10 + static_cast<std::uint64_t>(*at - '0');
  const long page = ::sysconf(_SC_PAGE_SIZE);
  return pages * static_cast<std::uint64_t>(page > 0 ? page : 4096);
}

void SpilledHistory::replay(const RowBatch& batch, RecordSink& sink, int threads) const {
  const auto first = batch.first, end = batch.first + batch.count;
  sink.set_objects(std::vector<std::int32_t>(object_of_row_.begin() + first, object_of_row_.begin() + end));
  const int low = batch.count > 0 && spill_ ? bucket_of(first) : 0;
  const int buckets = batch.count > 0 && spill_ ? bucket_of(end - 1) - low + 1 : 0;
  if (sink.stores_at_epochs()) {
    for (const double t : times_) sink.add_epoch(t);
    threads::TeamFailure failure;
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::max(std::min(threads, buckets), 1))
    for (int b = low; b < low + buckets; ++b) {
      if (failure.failed()) continue;
      failure.guard([&] {
        for (RecordSpill::Cursor c(*spill_, b); !c.done(); c.next()) {
          const std::int32_t row = c.row();
          if (row >= first && row < end)
            sink.store_at(object_of_row_[static_cast<std::size_t>(row)], c.epoch(), c.record_values());
        }
      });
    }
    failure.rethrow_if_failed();
    return;
  }
  std::vector<RecordSpill::Cursor> cursors;
  for (int b = low; b < low + buckets; ++b) cursors.emplace_back(*spill_, b);
  for (std::size_t e = 0; e < times_.size(); ++e) {
    sink.add_epoch(times_[e]);
    const auto epoch = static_cast<std::int32_t>(e);
    for (RecordSpill::Cursor& c : cursors) {
      for (; !c.done() && c.epoch() == epoch; c.next()) {
        const std::int32_t row = c.row();
        if (row >= first && row < end)
          sink.store(object_of_row_[static_cast<std::size_t>(row)], c.record_values());
      }
    }
  }
}

void spill_series_history(text_layer::TextLayer& io, SeriesValue value, SpilledHistory& spilled,
                          int threads) {
  SeriesToSpill to(spilled, threads);
  load_history(io, value, to, threads);
  to.add_skipped();
  spilled.finish();
}

void spill_element_history(text_layer::TextLayer& io, HistorySink& probe, SpilledHistory& spilled,
                           int threads) {
  ElementsToSpill to(probe, spilled);
  load_history(io, to, threads);
  spilled.finish();
}

orbit_history::ElementSet elements_from(const double* v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

std::uint64_t estimated_table_bytes(double bytes_per_record) {
  const int fd = ::open(orbit_history::history_file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  char buffer[1 << 16];
  std::uint64_t have = 0, lines = 0;
  while (size > 0 && have < (std::uint64_t{1} << 20)) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lines += static_cast<std::uint64_t>(std::count(buffer, buffer + n, '\n'));
    have += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  if (size <= 0 || have == 0) return 0;
  // One record per line: as many records as lines of the mean length.
  const double records = static_cast<double>(size) * static_cast<double>(std::max<std::uint64_t>(lines, 1)) /
                         static_cast<double>(have);
  return static_cast<std::uint64_t>(records * bytes_per_record);
}

}  // namespace spectral
