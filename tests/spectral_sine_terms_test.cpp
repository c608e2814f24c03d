// The line searches' h and p as the history reader stores them, the sines of
// a chunk's records taken together in the lanes, against the same values
// formed one record at a time with the C library's sine: the same bits, on
// a history whose angles run over all magnitudes (tiny, ordinary, past the
// lanes' range where the library takes over, and sums that overflow).
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "program_runner.hpp"
#include "spectral/load_history.hpp"
#include "spectral/series_value.hpp"

namespace {

using orbit_history::ElementSet;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

std::string text_of(double x) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
}

// An angle in degrees of any magnitude, either sign.
double any_angle(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double x = 0;
  switch (rng() % 6) {
    case 0: x = 360.0 * unit(rng); break;                                                // ordinary
    case 1: x = std::ldexp(unit(rng), static_cast<int>(rng() % 2000) - 1000); break;     // any magnitude
    case 2: x = 6.04e9 * (1.0 + 1e-3 * unit(rng)); break;                                // about the lanes' limit
    case 3: x = 90.0 * static_cast<double>(rng() % 100000); break;                      // multiples of pi/2
    case 4: x = std::ldexp(unit(rng), static_cast<int>(rng() % 60) - 1074); break;       // subnormal
    default: x = std::ldexp(1.0 + unit(rng), 1000 + static_cast<int>(rng() % 24)); break;  // sums overflow
  }
  return rng() & 1 ? -x : x;
}

struct Case {
  const char* name;
  spectral::SeriesValue value;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SineTerms : public ::testing::TestWithParam<Case> {};

TEST_P(SineTerms, StoredValuesAreThoseOfOneRecordAtATime) {
  constexpr int objects = 300, epochs = 40;
  std::mt19937_64 rng(20261226);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<ElementSet> el(static_cast<std::size_t>(objects) * epochs);
  std::string text = " historia generada\n\n";
  for (int k = 0; k < epochs; ++k) {
    text += text_of(1000.0 * k) + " " + std::to_string(objects) + "\n";
    for (int j = 0; j < objects; ++j) {
      ElementSet& x = el[static_cast<std::size_t>(k) * objects + j];
      x = {2.0 + unit(rng), unit(rng), 30.0 * unit(rng), any_angle(rng), any_angle(rng), 360.0 * unit(rng)};
      text += std::to_string(1 + j);
      for (double v : {x.a, x.e, x.i, x.node, x.argper, x.M}) text += " " + text_of(v);
      text += "\n";
    }
  }
  ASSERT_GT(text.size(), std::size_t{512} << 10);  // long enough for the converting threads

  suite_test::ScratchDir dir;
  dir.write("orbitas.sal", text);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (int threads : {1, 4}) {
    spectral::SeriesHistory history;
    text_layer::TextLayer io(text_layer::Dialect::wide);
    spectral::load_history(io, GetParam().value, history, threads);
    ASSERT_EQ(history.epochs, epochs);
    for (int k = 0; k < epochs; ++k)
      for (int j = 0; j < objects; ++j) {
        const ElementSet& x = el[static_cast<std::size_t>(k) * objects + j];
        ASSERT_EQ(bits(history.table.cell(j, k)), bits(GetParam().value(x)))
            << threads << " threads, node " << x.node << " argper " << x.argper;
      }
  }
  std::filesystem::current_path(home);
}

INSTANTIATE_TEST_SUITE_P(Components, SineTerms,
                         ::testing::Values(Case{"h", spectral::eccentricity_h}, Case{"p", spectral::inclination_p}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
