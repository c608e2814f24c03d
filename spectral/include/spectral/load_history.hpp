// The two passes over orbitas.sal: the first learns the objects of the first
// epoch, the second hands every epoch and every object record to a sink.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "history/epoch_reading.hpp"
#include "history/history.hpp"
#include "spectral/series_history.hpp"
#include "spectral/series_value.hpp"
#include "text/text_layer.hpp"

namespace spectral {

// What a reader of the two passes keeps of the history.
class HistorySink {
 public:
  virtual ~HistorySink() = default;
  // The objects of the first epoch, in record order (row j = j-th record).
  virtual void set_objects(std::vector<std::int32_t> objects) = 0;
  // The next epoch of the second pass starts, at time t (also when n <= 0).
  virtual void add_epoch(double t) = 0;
  // One object record of the current epoch.
  virtual void store(std::int32_t object, const orbit_history::ElementSet& elements) = 0;
};

// The second pass converts the numbers of the history on `threads` threads;
// what the sink receives, and any error report, is that of one thread.
void load_history(text_layer::TextLayer& io, HistorySink& sink, int threads = 1);

// The line search's loading: one component per record into the series
// table, the components computed on the converting threads.
void load_history(text_layer::TextLayer& io, SeriesValue value, SeriesHistory& history, int threads = 1);

// A reader of the line search's loading other than SeriesHistory: the
// objects of the first epoch, then the second pass's epochs and records as
// the epoch reader hands them on, each record with its series value (and,
// when the sink has groups, stored on the converting threads).
class SeriesSink : public orbit_history::EpochSink {
 public:
  virtual void set_objects(std::vector<std::int32_t> objects) = 0;
};

// The line search's loading into a SeriesSink: the same reads, errors and
// threads, the values computed on the converting threads.
void load_history(text_layer::TextLayer& io, SeriesValue value, SeriesSink& sink, int threads = 1);

// The note, on standard error, that `skipped` records of objects not in the
// first epoch were left out; nothing when there were none.
void note_skipped_records(text_layer::TextLayer& io, std::string_view tool, std::int64_t skipped);

}  // namespace spectral
