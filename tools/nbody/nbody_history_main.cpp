// nbody_history: integrates the giant planets and numbered asteroids from
// their published starting values with the Wisdom-Holman map and writes orbitas.sal, for testing
// properfreq on real histories.
//
//   nbody_history [--years Y] [--step DT] [--every DT_OUT] [--objects 1,2,...]
//                 [--planets] [--nudge X] [--compact] [--out FILE]
//
// --years: span (default 1e6), --step: map step in years (0.25),
// --every: output interval in years (1000), --objects: asteroid numbers
// (default all of the start table; 0 for none), --planets: write the giants' records
// too (4005-4008), --nudge X: every asteroid's a, e and i scaled by 1 + X
// (a second, slightly different history), --compact: elements in fixed
// decimals (history_writer.hpp), --out: file (orbitas.sal).
// The relative energy drift of the planets is written to standard error.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "history_writer.hpp"
#include "solar_system_start.hpp"
#include "wisdom_holman.hpp"

namespace {

double number(std::string_view s) {
  double x = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    std::cerr << "nbody_history: not a number: " << s << "\n";
    std::exit(1);
  }
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  double years = 1e6, step = 0.25, every = 1000, nudge = 0;
  bool with_planets = false, compact = false;
  std::string out_name = "orbitas.sal";
  std::vector<std::int32_t> wanted;
  for (int k = 1; k < argc; ++k) {
    const std::string_view a = argv[k];
    auto value = [&]() -> std::string_view {
      if (k + 1 >= argc) {
        std::cerr << "nbody_history: " << a << " needs a value\n";
        std::exit(1);
      }
      return argv[++k];
    };
    if (a == "--years") {
      years = number(value());
    } else if (a == "--step") {
      step = number(value());
    } else if (a == "--every") {
      every = number(value());
    } else if (a == "--nudge") {
      nudge = number(value());
    } else if (a == "--compact") {
      compact = true;
    } else if (a == "--planets") {
      with_planets = true;
    } else if (a == "--out") {
      out_name = value();
    } else if (a == "--objects") {
      std::string_view list = value();
      while (!list.empty()) {
        const std::size_t comma = list.find(',');
        wanted.push_back(static_cast<std::int32_t>(number(list.substr(0, comma))));
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
      }
    } else {
      std::cerr << "nbody_history: unknown argument " << a << "\n";
      return 1;
    }
  }
  const long steps_per_output = std::lround(every / step);
  const long outputs = std::lround(years / every);
  if (!(step > 0) || steps_per_output < 1 || outputs < 1) {
    std::cerr << "nbody_history: need 0 < step <= every <= years\n";
    return 1;
  }

  const nbody::SolarSystemStart start = nbody::solar_system_start();
  const double gm0 = nbody::gm_sun * start.central_mass;
  std::vector<double> gm;
  std::vector<nbody::State> planets, particles;
  std::vector<std::int32_t> numbers;
  for (const nbody::Body& b : start.planets) {
    gm.push_back(nbody::gm_sun * b.mass);
    planets.push_back(b.state);
  }
  for (const nbody::Body& b : start.asteroids) {
    bool take = wanted.empty();
    for (std::int32_t w : wanted) take = take || w == b.number;
    if (!take) continue;
    nbody::Elements el = b.elements;
    el.a *= 1 + nudge;
    el.e *= 1 + nudge;
    el.i *= 1 + nudge;
    particles.push_back(nbody::state_from_elements(el, gm0));
    numbers.push_back(b.number);
  }
  if (with_planets)
    for (const nbody::Body& b : start.planets) numbers.push_back(b.number);

  nbody::WhSystem sys = nbody::make_system(gm0, gm, planets, particles);
  const double e0 = nbody::energy(sys);
  double worst = 0;
  std::string text;
  nbody::append_header(text, "orbit history: giant planets and numbered asteroids, Wisdom-Holman map",
                       "step " + std::to_string(step) + " yr, output every " + std::to_string(every) + " yr");
  std::vector<nbody::Elements> elements(numbers.size());
  for (long k = 0; k <= outputs; ++k) {
    if (k > 0 && !nbody::advance(sys, step, steps_per_output)) {
      std::cerr << "nbody_history: an orbit became unbound near t = " << sys.time << " yr\n";
      return 2;
    }
    std::size_t slot = 0;
    for (std::size_t j = 0; j < particles.size(); ++j)
      elements[slot++] = nbody::elements_from_state(nbody::particle_state(sys, j), gm0);
    if (with_planets)
      for (std::size_t j = 0; j < gm.size(); ++j)
        elements[slot++] = nbody::elements_from_state(nbody::planet_state(sys, j), gm0 + gm[j]);
    // Times as k x every exactly: the epochs are equally spaced.
    nbody::append_epoch(text, static_cast<double>(k) * every, numbers, elements, compact);
    worst = std::max(worst, std::abs((nbody::energy(sys) - e0) / e0));
  }
  std::ofstream(out_name, std::ios::binary) << text;
  std::cerr << "nbody_history: " << outputs + 1 << " epochs, largest relative energy error " << worst << "\n";
  return 0;
}
