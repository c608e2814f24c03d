// Rendering speed of the record writers on the suite's busiest records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text/field_format.hpp"
#include "text/free_write.hpp"

namespace {

using text_layer::Dialect;
using text_layer::Value;

// One fixed-field record of `values` by `format`, rendered again and again.
void time_record(benchmark::State& state, const char* format_text, const std::vector<Value>& values) {
  const auto format = text_layer::FieldFormat::parse(format_text);
  std::string out;
  for (auto _ : state) {
    out.clear();
    text_layer::format_fields(out, format, values, Dialect::compact);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// A trackcopy element record.
void BM_ElementRecord(benchmark::State& state) {
  time_record(state, "(F14.3,F12.6,F9.6,4F7.2,I5,2F11.7,2F12.6)",
              {2451545.125, 2.7654321, 0.1234567, 12.345, 123.456, 234.567, 345.678, 1234, 0.0123456,
               -0.0234567, 1.2345678, -2.3456789});
}
BENCHMARK(BM_ElementRecord);

// A driftcurve step line with E fields.
void BM_StepRecord(benchmark::State& state) {
  time_record(state, "(F8.0,5F9.4,5E15.6,I3)",
              {1500.0, 2.5, 0.15, 12.5, 123.4, 234.5, 1.2345e-7, -2.5e-9, 3.75e-8, -4.5e-10, 5.5e-6, 3});
}
BENCHMARK(BM_StepRecord);

// A free-form record of reals in each style.
void BM_FreeReals(benchmark::State& state) {
  const Dialect dialect = state.range(0) == 0 ? Dialect::compact : Dialect::wide;
  const std::vector<Value> values{0.1234567891, -2.5, 1e-7, 12345.678, 2.0 / 3.0, 0.015};
  std::string out;
  for (auto _ : state) {
    out.clear();
    text_layer::format_free(out, values, dialect);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeReals)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
