// A history analysed in batches of rows, for tables larger than the memory
// budget: one pass over orbitas.sal (the same reads, the same errors and
// the same report as the loading of the whole table) sets every record
// aside in a temporary file by bucket of rows and keeps only the row
// numbering, the epoch times and what each row's tables will cost; then
// each batch of consecutive rows gets the records of its rows back, in file
// order, through the same calls a whole loading makes, so that its tables
// hold exactly what the whole table holds for those rows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "spectral/load_history.hpp"
#include "spectral/record_spill.hpp"
#include "spectral/row_index.hpp"
#include "spectral/series_value.hpp"
#include "text/text_layer.hpp"

namespace spectral {

// What a batch of rows is loaded into: a loading's calls, with each record
// as the doubles that were set aside for it.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void set_objects(std::vector<std::int32_t> objects) = 0;
  virtual void add_epoch(double t) = 0;
  virtual void store(std::int32_t object, const double* values) = 0;
  // A sink that can store a record at its epoch (every epoch added first),
  // records of different rows on different threads at once, those of one
  // row in file order, says so here: a batch is then loaded on threads.
  virtual bool stores_at_epochs() const { return false; }
  virtual void store_at(std::int32_t /*object*/, std::int32_t /*epoch*/, const double* /*values*/) {}
};

struct RowBatch {
  std::int32_t first = 0;  // first row
  std::int32_t count = 0;  // rows
};

// Bytes of a row's tables from the values it stores (epochs with a record)
// and its runs of consecutive such epochs: `tables` series tables, and
// `bytes_per_run` more per run (properfreq's record runs).
struct RowCost {
  int tables = 1;
  std::size_t bytes_per_run = 0;
  std::size_t bytes(std::int64_t values, std::int64_t runs) const;
};

// How the memory of a batched run is shared out.
struct BatchMemory {
  std::uint64_t buffers = 0;  // the temporary file's buffers, all buckets together
  std::size_t bucket_buffer = 0;
  // An eighth of the budget, at least 64 KiB and at most 256 MiB, for the
  // buffers, in buckets of 4 KiB to 1 MiB each.
  static BatchMemory share(std::uint64_t budget);
  // What is left of the budget for the tables of one batch, after the
  // buffers and `besides` (the threads' workspaces).
  std::uint64_t tables(std::uint64_t budget, std::uint64_t besides) const {
    return budget > besides + buffers ? budget - besides - buffers : 0;
  }
};

// Threads whose workspaces of `per_thread` bytes each take at most three
// quarters of the budget (at least one): the rest is for the tables.
inline int threads_within(std::uint64_t budget, std::uint64_t per_thread, int threads) {
  const std::uint64_t most = per_thread == 0 ? 0 : budget / 4 * 3 / per_thread;
  return most >= static_cast<std::uint64_t>(threads) ? threads : std::max<int>(static_cast<int>(most), 1);
}

// Whether a run is to go by batches: when a whole loading (`table_bytes`,
// estimated) and what the run needs besides it exceed the budget.
inline bool needs_batches(std::uint64_t budget, std::uint64_t table_bytes, std::uint64_t besides) {
  return table_bytes + besides > budget;
}

// Which rows one process of a run shared among `parts` processes analyses:
// the rows are cut into `parts` consecutive ranges of nearly equal length,
// and process `part` takes range `part`.
struct RowShare {
  int part = 0;
  int parts = 1;
  std::int32_t first(std::int32_t rows) const {
    return static_cast<std::int32_t>(std::int64_t{rows} * part / parts);
  }
  std::int32_t end(std::int32_t rows) const {
    return static_cast<std::int32_t>(std::int64_t{rows} * (part + 1) / parts);
  }
};

class SpilledHistory {
 public:
  // `values`: doubles kept per record; only the records of the share's
  // rows are set aside (all of them are still read and checked).
  SpilledHistory(int values, const BatchMemory& memory, const RowShare& share = {});

  // The pass, with a loading's calls.
  void set_objects(std::vector<std::int32_t> objects);
  void add_epoch(double t);
  // A record of the current epoch: set aside, or counted when its object is
  // not in the first epoch.
  void add(std::int32_t object, const double* values);
  // The same at a given epoch (one already added), a record left out
  // counted in `skipped`: records of objects of different groups (of
  // `groups`, group_of) may be added on different threads at once, those of
  // one group in file order.
  void add_at(std::int32_t object, std::int32_t epoch, const double* values, std::int64_t& skipped);
  int group_of(std::int32_t object, int groups) const;
  void add_skipped(std::int64_t count) { skipped_ += count; }
  // After the pass: the buffers written out and freed.
  void finish();

  const std::vector<std::int32_t>& object_of_row() const { return object_of_row_; }
  const std::vector<double>& times() const { return times_; }
  std::int64_t skipped_records() const { return skipped_; }
  std::uint64_t file_bytes() const { return spill_ ? spill_->file_bytes() : 0; }

  // Consecutive rows whose tables cost at most `table_bytes` together (at
  // least one row each), covering the share's rows in order; what this
  // index of the rows and epochs holds comes off `table_bytes` first.
  std::vector<RowBatch> plan(std::uint64_t table_bytes, const RowCost& cost) const;
  // The batch of plan() that starts at row `first`.
  RowBatch batch_from(std::int32_t first, std::uint64_t table_bytes, const RowCost& cost) const;
  std::int32_t first_row() const { return first_row_; }
  std::int32_t end_row() const { return end_row_; }
  // Loads the batch into `sink`: set_objects with its rows' objects, then
  // every epoch's add_epoch followed by the stores of its records of the
  // batch's rows, in file order; or, for a sink that stores at epochs, every
  // add_epoch first and then the records of each bucket on one of `threads`
  // threads.
  void replay(const RowBatch& batch, RecordSink& sink, int threads = 1) const;

 private:
  int bucket_of(std::int32_t row) const;

  int values_;
  BatchMemory memory_;
  RowShare share_;
  std::int32_t first_row_ = 0, end_row_ = 0;  // the share's rows
  std::vector<std::int32_t> object_of_row_;
  RowIndex row_of_object_;
  std::vector<double> times_;
  // Per row, what its tables will hold.
  std::vector<std::int32_t> last_epoch_;  // -1: none yet
  std::vector<std::int64_t> stored_;      // epochs with a record
  std::vector<std::int32_t> runs_;        // runs of consecutive such epochs
  std::int64_t skipped_ = 0;
  std::unique_ptr<RecordSpill> spill_;
};

// The batches of a run one after the other, each within the tables' share
// of the budget. The threads' workspaces grow with what the objects need,
// which no estimate knows beforehand: after each batch (its tables still
// held) the process's resident memory is compared with the budget, and what
// exceeds it comes off the share of the batches that follow. The first
// batch takes half the share, to leave room for that measurement.
class BatchPlanner {
 public:
  BatchPlanner(const SpilledHistory& spilled, std::uint64_t budget, std::uint64_t table_bytes,
               const RowCost& cost);
  // The next batch; false after the last row.
  bool next(RowBatch& batch);
  // After the batch's analysis, its tables still held.
  void measure();
  std::uint64_t table_bytes() const { return room_; }

 private:
  const SpilledHistory& spilled_;
  std::uint64_t budget_, room_;
  RowCost cost_;
  std::int32_t row_;
  bool first_ = true;
};

// The resident memory of the process (/proc/self/statm), 0 when unknown.
std::uint64_t resident_bytes();

// The line search's pass: load_history(io, value, ...) with the same reads,
// errors and threads, each record's series value set aside.
void spill_series_history(text_layer::TextLayer& io, SeriesValue value, SpilledHistory& spilled,
                          int threads = 1);

// The pass of a HistorySink reader: load_history(io, sink, threads) with
// `probe` (the reader's own table, given no rows) told every epoch first so
// that it refuses a history exactly where it would, and the six elements
// a, e, i, node, argper, M of each record set aside.
void spill_element_history(text_layer::TextLayer& io, HistorySink& probe, SpilledHistory& spilled,
                           int threads = 1);

// The elements set aside by spill_element_history.
orbit_history::ElementSet elements_from(const double* values);

// Bytes a whole loading of the history would take, estimated from the size
// of orbitas.sal and the mean length of its first lines (one record per
// line), at `bytes_per_record`: 0 when the file cannot be looked at (the
// loading then reports what is wrong with it).
std::uint64_t estimated_table_bytes(double bytes_per_record);

}  // namespace spectral
