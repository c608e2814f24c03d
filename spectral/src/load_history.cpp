#include "spectral/load_history.hpp"

#include <algorithm>

namespace spectral {

void load_history(text_layer::TextLayer& io, HistorySink& sink) {
  // First pass: the first epoch record, read without end detection (a
  // history without epochs is an input error), and its objects.
  orbit_history::open_history(io);
  orbit_history::skip_history_header(io);
  // One epoch record and one object record for the whole run: a null value
  // in the file keeps what the variable held from the record before.
  orbit_history::EpochBlock block;
  orbit_history::ObjectElements rec;
  orbit_history::read_epoch_record(io, block, /*end_detection=*/false);
  const std::int32_t rows = block.n;
  std::vector<std::int32_t> objects;
  // The count is only a promise until the records are read: reserve within reason.
  objects.reserve(static_cast<std::size_t>(std::clamp(rows, 0, 1 << 16)));
  for (std::int32_t j = 0; j < rows; ++j) {
    orbit_history::read_object_record(io, rec);
    objects.push_back(rec.number);
  }
  orbit_history::close_history(io);
  sink.set_objects(std::move(objects));

  // Second pass: every epoch, also one without records, takes the next
  // column; a later record of an object in the same epoch overwrites.
  orbit_history::open_history(io);
  orbit_history::skip_history_header(io);
  while (read_epoch_record(io, block)) {
    sink.add_epoch(block.t);
    for (std::int32_t j = 0; j < block.n; ++j) {
      orbit_history::read_object_record(io, rec);
      sink.store(rec.number, rec.elements);
    }
  }
  orbit_history::close_history(io);
}

namespace {

// One component per record into SeriesHistory.
class SeriesSink final : public HistorySink {
 public:
  SeriesSink(SeriesValue value, SeriesHistory& history) : value_(value), history_(history) {}
  void set_objects(std::vector<std::int32_t> objects) override { history_.set_objects(std::move(objects)); }
  void add_epoch(double t) override { history_.add_epoch(t); }
  void store(std::int32_t object, const orbit_history::ElementSet& elements) override {
    history_.store(object, value_(elements));
  }

 private:
  SeriesValue value_;
  SeriesHistory& history_;
};

}  // namespace

void load_history(text_layer::TextLayer& io, SeriesValue value, SeriesHistory& history) {
  SeriesSink sink(value, history);
  load_history(io, sink);
}

}  // namespace spectral
