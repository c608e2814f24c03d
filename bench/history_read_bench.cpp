// Reading speed of the orbit history: a generated orbitas.sal of about
// 120 MB (typical object lines of seven numbers) read record by record
// through the history reader, and in one call with the numbers converted
// on every thread (OMP_NUM_THREADS, all cores by default), in both dialects;
// the line search's loading (both passes, into the series table), against
// the bare parse of the same file on as many threads (bare_history_parse.hpp),
// the plain reference.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <omp.h>

#include "bare_history_parse.hpp"
#include "generated_input.hpp"
#include "history/epoch_reading.hpp"
#include "history/history.hpp"
#include "spectral/load_history.hpp"
#include "spectral/series_value.hpp"
#include "text/program.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int objects = 4000;
constexpr int epochs = 300;

void append_real(std::string& s, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 9);
  s.append(buf, r.ptr);
  s.push_back(' ');
}

// Writes the history into a fresh directory once and returns its size.
std::uintmax_t make_history(const fs::path& dir) {
  std::ofstream out(dir / "orbitas.sal", std::ios::binary);
  out << " synthetic history for the reading benchmark\n t  n / obj a e i nodo argper anomed\n";
  std::string line;
  unsigned seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) / 16777216.0;
  };
  for (int k = 0; k < epochs; ++k) {
    line.clear();
    append_real(line, 1000.0 * k);
    line += std::to_string(objects) + "\n";
    for (int j = 1; j <= objects; ++j) {
      line += std::to_string(j);
      line.push_back(' ');
      append_real(line, 2.0 + next());
      append_real(line, 0.3 * next());
      append_real(line, 30.0 * next());
      append_real(line, 360.0 * next());
      append_real(line, 360.0 * next());
      append_real(line, 360.0 * next());
      line.back() = '\n';
    }
    out << line;
  }
  out.close();
  return fs::file_size(dir / "orbitas.sal");
}

// One history for every case, written at first use.
const suite_bench::GeneratedInput& history() {
  static const suite_bench::GeneratedInput input("history-bench", make_history);
  return input;
}

// One pass over the history: opened, its header skipped, the epochs read by
// pass(io, block, record), closed.
template <class Pass>
void over_history(text_layer::Dialect dialect, Pass pass) {
  text_layer::TextLayer io(dialect);
  orbit_history::open_history(io);
  orbit_history::skip_history_header(io);
  orbit_history::EpochBlock block;
  orbit_history::ObjectElements record;
  pass(io, block, record);
  orbit_history::close_history(io);
}

void read_history(benchmark::State& state, text_layer::Dialect dialect) {
  const suite_bench::InDirectory here(history().dir());
  double checksum = 0;
  for (auto _ : state) {
    over_history(dialect, [&](text_layer::TextLayer& io, orbit_history::EpochBlock& block,
                              orbit_history::ObjectElements& record) {
      while (orbit_history::read_epoch_record(io, block)) {
        for (int r = 0; r < block.n; ++r) {
          orbit_history::read_object_record(io, record);
          checksum += record.elements.e;
        }
      }
    });
  }
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * history().bytes()));
}

// The same pass in one call, the numbers converted on every thread.
void read_history_in_one_call(benchmark::State& state, text_layer::Dialect dialect) {
  const suite_bench::InDirectory here(history().dir());
  struct Sum : orbit_history::EpochSink {
    double checksum = 0;
    void epoch(const orbit_history::EpochBlock&) override {}
    void record(const orbit_history::ObjectElements& r, double) override { checksum += r.elements.e; }
  } sum;
  orbit_history::EpochReading how;
  how.threads = omp_get_max_threads();
  for (auto _ : state) {
    over_history(dialect, [&](text_layer::TextLayer& io, orbit_history::EpochBlock& block,
                              orbit_history::ObjectElements& record) {
      orbit_history::read_epochs(io, block, record, sum, how);
    });
  }
  benchmark::DoNotOptimize(sum.checksum);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * history().bytes()));
  state.counters["threads"] = how.threads;
}

void BM_history_read_compact(benchmark::State& state) { read_history(state, text_layer::Dialect::compact); }
void BM_history_read_wide(benchmark::State& state) { read_history(state, text_layer::Dialect::wide); }

void BM_history_read_threads_compact(benchmark::State& state) {
  read_history_in_one_call(state, text_layer::Dialect::compact);
}
void BM_history_read_threads_wide(benchmark::State& state) {
  read_history_in_one_call(state, text_layer::Dialect::wide);
}

// The plain reference: every number of the file converted, h formed.
void BM_bare_parse(benchmark::State& state) {
  const suite_bench::InDirectory here(history().dir());
  double checksum = 0;
  for (auto _ : state) checksum += suite_bench::bare_parse("orbitas.sal", omp_get_max_threads()).sum_h;
  benchmark::DoNotOptimize(checksum);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * history().bytes()));
  state.counters["threads"] = omp_get_max_threads();
}

// What eccpeaks reads before it analyses: both passes, h stored by row.
void BM_line_search_loading(benchmark::State& state) {
  const suite_bench::InDirectory here(history().dir());
  for (auto _ : state) {
    text_layer::TextLayer io(text_layer::Dialect::wide);
    spectral::SeriesHistory series;
    spectral::load_history(io, spectral::eccentricity_h, series, omp_get_max_threads());
    benchmark::DoNotOptimize(series.epochs);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * history().bytes()));
  state.counters["threads"] = omp_get_max_threads();
}

BENCHMARK(BM_bare_parse)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_line_search_loading)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_history_read_compact)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_history_read_wide)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_history_read_threads_compact)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_history_read_threads_wide)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
