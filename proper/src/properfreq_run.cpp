#include "proper/properfreq_run.hpp"

#include "proper/analyse_objects.hpp"
#include "proper/proper_history.hpp"
#include "properfreq_batches.hpp"
#include "properfreq_tables.hpp"
#include "spectral/load_history.hpp"

namespace proper {

void run_properfreq(text_layer::TextLayer& io, const ProperfreqSettings& settings,
                    const RunProgress& progress) {
  ProperOptions options = settings.options;
  if (settings.fundamentals_file) options.fundamentals = read_fundamentals_file(*settings.fundamentals_file);

  if (properfreq_needs_batches(settings.memory, settings.threads, settings.link)) {
    run_properfreq_in_batches(io, settings.memory, options, settings.threads, progress, settings.link);
    return;
  }

  ProperHistory history;
  spectral::load_history(io, history);

  if (progress.counting) progress.counting(static_cast<long>(history.object_of_row.size()));
  const std::vector<ProperElements> results =
      analyse_objects(history, options, settings.threads, progress.finished);

  write_properfreq_tables(io, results, options.fundamentals);
  spectral::note_skipped_records(io, properfreq_name, history.skipped_records);
}

}  // namespace proper
