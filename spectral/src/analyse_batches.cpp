#include "spectral/analyse_batches.hpp"

#include <algorithm>

#include "spectral/analyse_rows.hpp"

namespace spectral {

namespace {

// A batch's records into its series table: the one value kept per record.
class SeriesReplay final : public RecordSink {
 public:
  explicit SeriesReplay(SeriesHistory& part) : part_(part) {}
  void set_objects(std::vector<std::int32_t> objects) override { part_.set_objects(std::move(objects)); }
  void add_epoch(double t) override { part_.add_epoch(t); }
  void store(std::int32_t object, const double* values) override { part_.store(object, values[0]); }
  bool stores_at_epochs() const override { return true; }
  void store_at(std::int32_t object, std::int32_t epoch, const double* values) override {
    std::int64_t skipped = 0;  // every record set aside is of a row
    part_.store_at(object, epoch, values[0], skipped);
  }

 private:
  SeriesHistory& part_;
};

}  // namespace

std::uint64_t line_search_workspace_bytes(std::int64_t epochs, int threads) {
  // The series, its weights, times and CCE, the screen's transforms: 2 to
  // 5 MB per thread measured with 5100 epochs (eccpeaks' series the less,
  // incpeaks' the more), at most about 128 doubles a sample.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(epochs, 1)) * 1024 *
         static_cast<std::uint64_t>(std::max(threads, 1));
}

void analyse_batches(const SpilledHistory& spilled, BatchPlanner& planner, int threads,
                     const BatchOutput& output) {
  // A batch's table takes the memory the one before freed: the same sizes
  // of chunks, from the same arenas.
  for (RowBatch batch; planner.next(batch);) {
    SeriesHistory part;
    SeriesReplay replay(part);
    spilled.replay(batch, replay, threads);
    analyse_rows(part, threads, {[&](std::int32_t row) { output.start(part, row); }, output.finish});
    planner.measure();
  }
}

}  // namespace spectral
