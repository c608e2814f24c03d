#include "spectral/load_history.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "history/epoch_reading.hpp"
#include "text/message_number.hpp"
#include "text/program.hpp"

namespace spectral {

namespace {

// One epoch record and one object record for the whole run: a null value
// in the file keeps what the variable held from the record before.
struct RunRecords {
  orbit_history::EpochBlock block;
  orbit_history::ObjectElements rec;
};

// First pass: the first epoch record, read without end detection (a
// history without epochs is an input error), and its objects.
std::vector<std::int32_t> first_epoch_objects(text_layer::TextLayer& io, RunRecords& r) {
  orbit_history::open_history(io);
  orbit_history::skip_history_header(io);
  orbit_history::read_epoch_record(io, r.block, /*end_detection=*/false);
  const std::int32_t rows = r.block.n;
  std::vector<std::int32_t> objects;
  // The count is only a promise until the records are read: reserve within reason.
  objects.reserve(static_cast<std::size_t>(std::clamp(rows, 0, 1 << 16)));
  for (std::int32_t j = 0; j < rows; ++j) {
    orbit_history::read_object_record(io, r.rec);
    objects.push_back(r.rec.number);
  }
  orbit_history::close_history(io);
  return objects;
}

// Second pass: every epoch, also one without records, takes the next
// column; a later record of an object in the same epoch overwrites. The
// numbers are converted on how.threads threads.
void every_epoch(text_layer::TextLayer& io, RunRecords& r, orbit_history::EpochSink& sink,
                 const orbit_history::EpochReading& how) {
  orbit_history::open_history(io);
  orbit_history::skip_history_header(io);
  orbit_history::read_epochs(io, r.block, r.rec, sink, how);
  orbit_history::close_history(io);
}

// Epochs and records handed to a HistorySink.
class ToHistorySink final : public orbit_history::EpochSink {
 public:
  explicit ToHistorySink(HistorySink& sink) : sink_(sink) {}
  void epoch(const orbit_history::EpochBlock& block) override { sink_.add_epoch(block.t); }
  void record(const orbit_history::ObjectElements& record, double) override {
    sink_.store(record.number, record.elements);
  }

 private:
  HistorySink& sink_;
};

// One component per record into SeriesHistory, computed with the numbers
// and stored on the converting threads: the rows in one stretch per thread
// (so that the threads' rows share no cache line but at the stretches' ends).
class ToSeriesHistory final : public orbit_history::EpochSink {
 public:
  ToSeriesHistory(SeriesHistory& history, int groups)
      : history_(history),
        rows_(static_cast<std::int64_t>(history.object_of_row.size())),
        skipped_(static_cast<std::size_t>(std::max(groups, 1))) {}
  void epoch(const orbit_history::EpochBlock& block) override { history_.add_epoch(block.t); }
  void record(const orbit_history::ObjectElements& record, double value) override {
    history_.store(record.number, value);
  }
  int groups() const override { return static_cast<int>(skipped_.size()); }
  // A record of an object not in the first epoch goes to group 0, which
  // counts it.
  int group_of(std::int32_t number) const override {
    const std::int32_t row = history_.row_of_object.row_of(number);
    return row < 0 ? 0 : static_cast<int>(row * static_cast<std::int64_t>(skipped_.size()) / rows_);
  }
  void store(int group, std::int32_t number, std::int32_t epoch, double value) override {
    history_.store_at(number, epoch, value, skipped_[static_cast<std::size_t>(group)].count);
  }
  // The records the groups dropped, into the history's count.
  void add_skipped() {
    for (Skipped& s : skipped_) history_.skipped_records += std::exchange(s.count, 0);
  }

 private:
  struct alignas(64) Skipped {
    std::int64_t count = 0;
  };
  SeriesHistory& history_;
  std::int64_t rows_;
  std::vector<Skipped> skipped_;
};

}  // namespace

void load_history(text_layer::TextLayer& io, HistorySink& sink, int threads) {
  RunRecords r;
  sink.set_objects(first_epoch_objects(io, r));
  ToHistorySink to(sink);
  orbit_history::EpochReading how;
  how.threads = threads;
  every_epoch(io, r, to, how);
}

void load_history(text_layer::TextLayer& io, SeriesValue value, SeriesHistory& history, int threads) {
  RunRecords r;
  history.set_objects(first_epoch_objects(io, r));
  ToSeriesHistory to(history, threads);
  orbit_history::EpochReading how;
  how.threads = threads;
  how.derive = value.of;
  how.derive_term = value.term;
  every_epoch(io, r, to, how);
  to.add_skipped();
}

void load_history(text_layer::TextLayer& io, SeriesValue value, SeriesSink& sink, int threads) {
  RunRecords r;
  sink.set_objects(first_epoch_objects(io, r));
  orbit_history::EpochReading how;
  how.threads = threads;
  how.derive = value.of;
  how.derive_term = value.term;
  every_epoch(io, r, sink, how);
}

void note_skipped_records(text_layer::TextLayer& io, std::string_view tool, std::int64_t skipped) {
  if (skipped <= 0) return;
  text_layer::print_note(io, tool,
                         "se omitieron " + text_layer::number_text(skipped) +
                             " registros de objetos que no estan en la primera epoca");
}

}  // namespace spectral
