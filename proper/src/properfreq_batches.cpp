#include "properfreq_batches.hpp"

#include <omp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "proper/analyse_objects.hpp"
#include "proper/proper_history.hpp"
#include "proper_bytes.hpp"
#include "properfreq_tables.hpp"
#include "spectral/batched_history.hpp"
#include "spectral/process_share.hpp"

namespace proper {

namespace {

// A row's tables: k, h, q, p and a, and a run of 8 bytes per run of epochs.
constexpr spectral::RowCost proper_row_cost{5, 8};
// What a whole loading takes per record, for the decision: five values and
// a little more.
constexpr double bytes_per_record = 42;

// Each thread's workspace for signals of `epochs` samples (the transforms,
// the windows' fits), measured with 5100 epochs.
std::uint64_t workspace_bytes(std::int64_t epochs, int threads) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(epochs, 1)) * 512 *
         static_cast<std::uint64_t>(std::max(threads, 1));
}

// A batch's records into its tables, the six elements as they were read.
class ProperReplay final : public spectral::RecordSink {
 public:
  explicit ProperReplay(ProperHistory& part) : part_(part) {}
  void set_objects(std::vector<std::int32_t> objects) override { part_.set_objects(std::move(objects)); }
  void add_epoch(double t) override { part_.add_epoch(t); }
  void store(std::int32_t object, const double* values) override {
    part_.store(object, spectral::elements_from(values));
  }
  bool stores_at_epochs() const override { return true; }
  void store_at(std::int32_t object, std::int32_t epoch, const double* values) override {
    part_.store_at(object, epoch, spectral::elements_from(values));
  }

 private:
  ProperHistory& part_;
};

}  // namespace

bool properfreq_needs_batches(std::uint64_t budget, int threads, const spectral::ProcessLink* link) {
  if (link != nullptr && link->share.parts > 1) return true;  // each process's part goes by batches
  if (budget == 0) return false;
  return spectral::needs_batches(budget, spectral::estimated_table_bytes(bytes_per_record),
                                 workspace_bytes(5100, threads));
}

void run_properfreq_in_batches(text_layer::TextLayer& io, std::uint64_t budget, const ProperOptions& options,
                               int threads, const RunProgress& progress, const spectral::ProcessLink* link) {
  const spectral::RowShare share = link != nullptr ? link->share : spectral::RowShare{};
  const spectral::BatchMemory memory = spectral::BatchMemory::share(budget);
  spectral::SpilledHistory spilled(6, memory, share);
  {
    ProperHistory probe;
    spectral::spill_element_history(io, probe, spilled);
  }
  const auto epochs = static_cast<std::int64_t>(spilled.times().size());
  const int team = spectral::threads_within(budget, workspace_bytes(epochs, 1),
                                            threads > 0 ? threads : omp_get_max_threads());
  spectral::BatchPlanner planner(spilled, budget, memory.tables(budget, workspace_bytes(epochs, team)),
                                 proper_row_cost);

  const bool writer = share.part == 0;
  if (writer) open_properfreq_tables(io, options.fundamentals);
  std::string sent;  // a later process's results, for the first
  if (progress.counting) progress.counting(static_cast<long>(spilled.object_of_row().size()));
  long before = 0;
  for (spectral::RowBatch batch; planner.next(batch);) {
    std::vector<ProperElements> results;
    {
      ProperHistory part;
      ProperReplay replay(part);
      spilled.replay(batch, replay, team);
      results = analyse_objects(part, options, team, [&](long done) {
        if (progress.finished) progress.finished(before + done);
      });
      planner.measure();
    }
    if (writer) {
      write_properfreq_rows(io, results, options.fundamentals);
    } else {
      for (const ProperElements& p : results) append_elements(sent, p);
    }
    before += batch.count;
  }
  if (!writer) {
    link->send_to_first(sent);
    return;
  }
  for (int part = 1; part < share.parts; ++part)
    write_properfreq_rows(io, elements_from(link->receive_from(part)), options.fundamentals);
  close_properfreq_tables(io);
  spectral::note_skipped_records(io, properfreq_name, spilled.skipped_records());
}

}  // namespace proper
