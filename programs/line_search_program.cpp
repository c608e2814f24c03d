#include "line_search_program.hpp"

#include <string>

#include <omp.h>

#include "progress.hpp"
#include "spectral/analyse_batches.hpp"
#include "spectral/analyse_rows.hpp"
#include "spectral/load_history.hpp"
#include "spectral/process_share.hpp"
#include "text/program.hpp"

namespace spectral {

using namespace text_layer;

namespace {

constexpr int line_unit = 2;
constexpr int report_unit = 3;
constexpr const char* line_header = "linea                 CCE        vmedio      amplitud";

// The console names the object before its analysis starts, so that a long
// run shows which object it is working on.
void write_object_start(text_layer::TextLayer& io, std::int32_t object, std::int32_t length) {
  io.write_free(text_layer::stdout_unit, {"CALCULO OBJETO ", object});
  io.write_free(text_layer::stdout_unit, {"son ", length, "    datos en la serie temporal"});
}

void write_object_start(text_layer::TextLayer& io, const SeriesHistory& history, std::int32_t row) {
  write_object_start(io, history.object_of_row[static_cast<std::size_t>(row)],
                     history.series_length[static_cast<std::size_t>(row)]);
}

void write_report(text_layer::TextLayer& io, const ObjectReport& r) {
  io.write_free(report_unit, {" "});
  io.write_free(report_unit, {"OBJETO =", r.object});
  io.write_free(report_unit,
                {"f.error=", r.frequency_error, "    f.ancho=", r.line_width, "   f.nyq=", r.nyquist});
  io.write_free(report_unit, {line_header});
  io.write_free(text_layer::stdout_unit, {});
  io.write_free(text_layer::stdout_unit, {line_header});

  static const FieldFormat line_record = FieldFormat::parse("(I6,I6,F14.2,F8.4,F14.7,F14.7)");
  std::int32_t number = 0;
  for (const SpectralLine& line : r.lines) {
    ++number;
    io.write_fields(line_unit, line_record,
                    {r.object, number, line.frequency * 1e6, line.cce, line.constant, line.amplitude});
    io.write_free(report_unit, {line.frequency, line.cce, line.constant, line.amplitude});
    io.write_free(text_layer::stdout_unit, {line.frequency, line.cce, line.constant, line.amplitude});
  }
}

// A history whose series would not fit in the budget: one pass sets the
// records aside, then the objects are analysed batch after batch, with the
// same reads, reports and files as the whole table gives.
// Shared among processes, each runs this on its own rows; the first writes
// every row's report, its own and then the others' in turn.
std::int64_t run_in_batches(TextLayer& io, const LineSearchTool& tool, programs::Progress& progress) {
  const RowShare share = tool.link != nullptr ? tool.link->share : RowShare{};
  const BatchMemory memory = BatchMemory::share(tool.memory);
  SpilledHistory spilled(1, memory, share);
  spill_series_history(io, tool.value, spilled, omp_get_max_threads());
  const auto epochs = static_cast<std::int64_t>(spilled.times().size());
  const int threads =
      threads_within(tool.memory, line_search_workspace_bytes(epochs, 1), omp_get_max_threads());
  BatchPlanner planner(spilled, tool.memory,
                       memory.tables(tool.memory, line_search_workspace_bytes(epochs, threads)), series_row_cost);
  if (share.part > 0) {
    std::string reports;
    analyse_batches(spilled, planner, threads,
                    {[](const SeriesHistory&, std::int32_t) {},
                     [&](const ObjectReport& report) { append_report(reports, report); }});
    tool.link->send_to_first(reports);
    return spilled.skipped_records();
  }

  io.open_append(line_unit, tool.line_file);
  io.write_free(line_unit, {" Nobj  Nf   fx1e6        CCE          C1      amplitud"});
  io.open_append(report_unit, tool.report_file);
  std::int32_t written = 0;
  progress.count("objects", static_cast<long>(spilled.object_of_row().size()));
  analyse_batches(spilled, planner, threads,
                  {[&](const SeriesHistory& part, std::int32_t row) { write_object_start(io, part, row); },
                   [&](const ObjectReport& report) {
                     write_report(io, report);
                     progress.advance(++written);
                   }});
  for (int part = 1; part < share.parts; ++part) {
    for (const ObjectReport& report : reports_from(tool.link->receive_from(part))) {
      write_object_start(io, report.object, report.length);
      write_report(io, report);
      progress.advance(++written);
    }
  }
  io.close_unit(report_unit);
  io.close_unit(line_unit);
  return spilled.skipped_records();
}

// Whether the whole table would take more than the budget.
bool too_large(const LineSearchTool& tool) {
  if (tool.link != nullptr && tool.link->share.parts > 1) return true;  // each process's part goes by batches
  if (tool.memory == 0) return false;
  // A value and a little more per record; the threads' workspaces as for
  // a history of 5100 epochs.
  return needs_batches(tool.memory, estimated_table_bytes(8.1),
                       line_search_workspace_bytes(5100, omp_get_max_threads()));
}

}  // namespace

int run_line_search(const LineSearchTool& tool) {
  std::int64_t skipped = 0;
  const int status = text_layer::run_program(tool.name, Dialect::wide, [&](TextLayer& io) {
    io.write_free(text_layer::stdout_unit, {"Este programa lee los archivos orbitas.sal"});
    io.write_free(text_layer::stdout_unit, {"y calcula frecuencias y amplitudes forzadas y libre"});
    io.write_free(text_layer::stdout_unit, {"SUPONGO QUE YA REVISO LAS DIMENSIONES EN EL FUENTE..."});
    io.write_free(text_layer::stdout_unit, {"ESTOY LEYENDO EL orbitas.sal, me cuesta..."});

    programs::Progress progress(tool.name, "reading orbitas.sal", programs::Console::lines);
    if (too_large(tool)) {
      note_skipped_records(io, tool.name, run_in_batches(io, tool, progress));
      return;
    }
    SeriesHistory history;
    load_history(io, tool.value, history, omp_get_max_threads());
    skipped = history.skipped_records;

    io.open_append(line_unit, tool.line_file);
    io.write_free(line_unit, {" Nobj  Nf   fx1e6        CCE          C1      amplitud"});
    io.open_append(report_unit, tool.report_file);

    // Objects analysed in parallel (OMP_NUM_THREADS threads, all cores by
    // default), their records written in row order as one thread writes them.
    std::int32_t written = 0;
    progress.count("objects", static_cast<long>(history.object_of_row.size()));
    analyse_rows(history, omp_get_max_threads(),
                 {[&](std::int32_t row) { write_object_start(io, history, row); },
                  [&](const ObjectReport& report) {
                    write_report(io, report);
                    progress.advance(++written);
                  }});

    io.close_unit(report_unit);
    io.close_unit(line_unit);
    note_skipped_records(io, tool.name, skipped);
  });
  return status;
}

}  // namespace spectral
