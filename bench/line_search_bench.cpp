// eccpeaks's work on a generated history of 400 objects x 2000 epochs
// (asteroid-like series: a forced and a free term, noise): the plain
// reference (the record-by-record reader, and per object the window, the
// direct scan with fmod, sin and cos in the written order, one thread)
// against the program's way (numbers converted across threads, objects in
// parallel, the FFT-screened scan with the exact fast remainder), all in one
// run. The plain analysis is timed on every 50th object and scaled to all
// 400 (the objects are alike); its lines are checked bit for bit against the
// program's. Ends with the ratios and the thread count.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "generated_input.hpp"
#include "history/history.hpp"
#include "spectral/analyse_rows.hpp"
#include "spectral/load_history.hpp"
#include "spectral/series_value.hpp"
#include "text/free_write.hpp"

namespace {

namespace fs = std::filesystem;
constexpr double two_pi = 6.283185307179586;
constexpr int objects = 400;
constexpr int epochs = 2000;
constexpr int plain_sample_step = 50;  // plain analysis of rows 0, 50, 100, ...

void append_real(std::string& s, double v, int digits) {
  char buf[40];
  s.append(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits).ptr);
  s.push_back(' ');
}

// Writes orbitas.sal: object o's perihelion longitude and node turn at their
// own rates, with a free and a forced term in e, and small noise.
std::uintmax_t make_history(const fs::path& dir) {
  std::ofstream out(dir / "orbitas.sal", std::ios::binary);
  out << " historia generada para el banco de eccpeaks\n t n / obj a e i nodo argper anomed\n";
  unsigned seed = 4242;
  auto noise = [&] {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) / 16777216.0 - 0.5);
  };
  std::string block;
  for (int k = 0; k < epochs; ++k) {
    const double t = 100.0 * k;
    block.clear();
    append_real(block, t, 1);
    block += std::to_string(objects) + "\n";
    for (int o = 1; o <= objects; ++o) {
      const double varpi = 360.0 * t / (30000.0 + 150.0 * o) + 7.0 * o;
      const double node = -360.0 * t / (70000.0 + 90.0 * o) + 3.0 * o;
      const double e =
          0.08 + 0.0002 * o + 0.01 * std::sin(two_pi * t / (45000.0 + 50.0 * o)) + 1e-5 * noise();
      block += std::to_string(o) + " ";
      append_real(block, 2.2 + 0.002 * o, 9);
      append_real(block, e, 9);
      append_real(block, 5.0 + 0.01 * o, 6);
      append_real(block, std::fmod(node + 3600.0, 360.0), 6);
      append_real(block, std::fmod(varpi - node + 7200.0, 360.0), 6);
      append_real(block, std::fmod(37.0 * k + o, 360.0), 6);
      block.back() = '\n';
    }
    out << block;
  }
  out.close();
  return fs::file_size(dir / "orbitas.sal");
}

const suite_bench::GeneratedInput& history_dir() {
  static const suite_bench::GeneratedInput input("line-search-bench", make_history);
  return input;
}

// ---- the plain reference ----------------------------------------------------

// The fit in the written order: fmod, sin and cos of every sample.
spectral::FitResult plain_fosyl(const spectral::FitSeries& s, double f, std::vector<double>& cs,
                                std::vector<double>& sn) {
  double Sc = 0, Ss = 0, Scc = 0, Scs = 0, Sss = 0, Syc = 0, Sys = 0;
  for (std::int32_t i = 0; i < s.count; ++i) {
    const double theta = std::fmod((s.two_pi * s.time[i]) * f, s.two_pi);
    const double c = std::cos(theta), sv = std::sin(theta);
    cs[i] = c;
    sn[i] = sv;
    const double wi = s.weight[i];
    Sc += wi * c;
    Ss += wi * sv;
    Scc += wi * (c * c);
    Scs += (wi * c) * sv;
    Sss += wi * (sv * sv);
    Syc += s.weighted_value[i] * c;
    Sys += s.weighted_value[i] * sv;
  }
  const double vm = s.weighted_mean;
  const double M1 = Scc * Sss - Scs * Scs, M2 = Sc * Sss - Scs * Ss, M3 = Sc * Scs - Scc * Ss;
  const double D = (M1 - Sc * M2) + Ss * M3;
  const double N1 = Syc * Sss - Scs * Sys, N2 = Syc * Scs - Scc * Sys, P1 = Sc * Sys - Syc * Ss;
  spectral::FitResult r;
  r.A = ((vm * M1 - Sc * N1) + Ss * N2) / D;
  r.B = ((N1 - vm * M2) + Ss * P1) / D;
  r.C = (((Scc * Sys - Syc * Scs) - Sc * P1) + vm * M3) / D;
  double Q = 0;
  for (std::int32_t i = 0; i < s.count; ++i) {
    const double m = (r.A + r.B * cs[i]) + r.C * sn[i];
    Q += s.weight[i] * (m * m);
  }
  r.Q = Q;
  return r;
}

// One object: window, moments, the direct scan, the lines.
std::vector<spectral::SpectralLine> plain_analysis(const spectral::SeriesHistory& h, std::int32_t row) {
  const std::int32_t n = h.series_length[static_cast<std::size_t>(row)];
  const double* t = h.time.data();
  spectral::FitSeries s;
  s.size_for(static_cast<std::size_t>(n));
  std::copy_n(h.time.begin(), n, s.time.begin());
  s.count = n;
  std::vector<double> x(static_cast<std::size_t>(n)), cs(x.size()), sn(x.size()), cce(x.size());
  h.table.copy_row(row, n, x.data());
  const double span = t[n - 1] - t[0];
  const double width = 2 / span, nyquist = 0.5 / (t[1] - t[0]);
  const double step = nyquist / static_cast<double>(n - 1), t_mid = t[0] + 0.5 * span;
  double W = 0;
  for (std::int32_t i = 0; i < n; ++i) W += (s.weight[i] = 1 + std::cos(((t[i] - t_mid) * two_pi) / span));
  double vm = 0, S2 = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    s.weight[i] = s.weight[i] / W;
    s.weighted_value[i] = s.weight[i] * x[i];
    vm += s.weighted_value[i];
    S2 += s.weight[i] * (x[i] * x[i]);
  }
  s.weighted_mean = vm;
  const spectral::ScanGrid grid{n, step, width / 100, vm, S2 - vm * vm};
  for (std::int32_t k = 0; k < n; ++k)
    if (!spectral::grid_point_skipped(grid, k))
      cce[k] = spectral::fit_cce(plain_fosyl(s, spectral::grid_frequency(grid, k), cs, sn), grid);
  std::vector<spectral::SpectralLine> lines;
  spectral::scan_lines(
      grid, cce, [&](double f) { return plain_fosyl(s, f, cs, sn); }, lines);
  return lines;
}

// The record-by-record reader into the series table: the first epoch's
// objects, then every record.
void plain_load(spectral::SeriesHistory& h) {
  text_layer::TextLayer io(text_layer::Dialect::wide);
  orbit_history::EpochBlock block;
  orbit_history::ObjectElements rec;
  orbit_history::open_history(io);
  orbit_history::skip_history_header(io);
  orbit_history::read_epoch_record(io, block, false);
  std::vector<std::int32_t> rows;
  for (std::int32_t j = 0; j < block.n; ++j) {
    orbit_history::read_object_record(io, rec);
    rows.push_back(rec.number);
  }
  orbit_history::close_history(io);
  h.set_objects(rows);
  orbit_history::open_history(io);
  orbit_history::skip_history_header(io);
  while (orbit_history::read_epoch_record(io, block)) {
    h.add_epoch(block.t);
    for (std::int32_t j = 0; j < block.n; ++j) {
      orbit_history::read_object_record(io, rec);
      h.store(rec.number, spectral::eccentricity_h(rec.elements));
    }
  }
  orbit_history::close_history(io);
}

// ---- the program's way ----------------------------------------------------

// The records the program writes, rendered (not written out).
struct RenderedOutput {
  std::string text;
  std::vector<std::vector<spectral::SpectralLine>> lines;
  spectral::RowOutput output() {
    return {[this](std::int32_t) { text += "CALCULO OBJETO\n"; },
            [this](const spectral::ObjectReport& r) {
              lines.push_back(r.lines);
              for (const auto& l : r.lines) {
                const text_layer::Value v[] = {l.frequency, l.cce, l.constant, l.amplitude};
                text_layer::format_free(text, v, text_layer::Dialect::wide);
              }
            }};
  }
};

std::map<std::string, double> seconds;  // per case, per run of the whole history

void load(spectral::SeriesHistory& h, int threads) {
  text_layer::TextLayer io(text_layer::Dialect::wide);
  spectral::load_history(io, spectral::eccentricity_h, h, threads);
}

void BM_plain_reference(benchmark::State& state) {
  const suite_bench::InDirectory here(history_dir().dir());
  spectral::SeriesHistory h;
  double read = 0, per_object = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    plain_load(h);
    auto t1 = std::chrono::steady_clock::now();
    int rows = 0;
    for (std::int32_t row = 0; row < objects; row += plain_sample_step, ++rows)
      benchmark::DoNotOptimize(plain_analysis(h, row).data());
    auto t2 = std::chrono::steady_clock::now();
    read = std::chrono::duration<double>(t1 - t0).count();
    per_object = std::chrono::duration<double>(t2 - t1).count() / rows;
  }
  seconds["plain, whole run"] = read + per_object * objects;
  seconds["plain, analysis"] = per_object * objects;
  state.counters["s_per_object"] = per_object;
  state.counters["read_s"] = read;
}

void program_way(benchmark::State& state, int threads) {
  const suite_bench::InDirectory here(history_dir().dir());
  double total = 0, analysis = 0;
  RenderedOutput out;
  for (auto _ : state) {
    out = RenderedOutput{};
    spectral::SeriesHistory h;
    auto t0 = std::chrono::steady_clock::now();
    load(h, threads);
    auto t1 = std::chrono::steady_clock::now();
    spectral::analyse_rows(h, threads, out.output());
    auto t2 = std::chrono::steady_clock::now();
    total = std::chrono::duration<double>(t2 - t0).count();
    analysis = std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(total);
  }
  const std::string name = threads == 1 ? "one thread" : "all threads";
  seconds[name + ", whole run"] = total;
  seconds[name + ", analysis"] = analysis;
  // The program's lines against the plain reference's, bit for bit.
  spectral::SeriesHistory h;
  load(h, 1);
  for (std::int32_t row = 0; row < objects; row += plain_sample_step) {
    const auto plain = plain_analysis(h, row);
    const auto& mine = out.lines[static_cast<std::size_t>(row)];
    bool same = plain.size() == mine.size();
    for (std::size_t i = 0; same && i < plain.size(); ++i)
      same = std::memcmp(&plain[i], &mine[i], sizeof plain[i]) == 0;
    if (!same) state.SkipWithError("lines differ from the plain reference");
  }
  state.counters["threads"] = threads;
  state.counters["lines"] = static_cast<double>(out.lines.empty() ? 0 : out.lines[0].size());
}

void BM_program_one_thread(benchmark::State& state) { program_way(state, 1); }
void BM_program_all_threads(benchmark::State& state) { program_way(state, omp_get_max_threads()); }

BENCHMARK(BM_plain_reference)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_program_one_thread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_program_all_threads)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto ratio = [](const std::string& a, const std::string& b) {
    const auto x = seconds.find(a), y = seconds.find(b);
    if (x == seconds.end() || y == seconds.end()) return;
    std::printf("%-26s / %-26s %8.1f x\n", a.c_str(), b.c_str(), x->second / y->second);
  };
  std::printf("threads: %d (cores: %d)\n", omp_get_max_threads(), omp_get_num_procs());
  ratio("plain, whole run", "all threads, whole run");
  ratio("plain, analysis", "all threads, analysis");
  ratio("plain, whole run", "one thread, whole run");
  ratio("one thread, whole run", "all threads, whole run");
  return 0;
}
