// The statistics of properfreq's targets on histories from known linear
// secular models: fraction of objects whose g, s, e_p and i_p lie within the
// tolerances of the planted values, forced terms named, uncertainties that
// cover the true error, flags; and the time per object on one thread.
//   properfreq_stats [seeds] [objects] [epochs] [dt] [dropouts 0|1] [hann 0|1]
// Writes its scratch orbitas.sal in the current directory.
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "proper/proper_elements.hpp"
#include "proper/proper_history.hpp"
#include "proper/secular_model_history.hpp"
#include "spectral/load_history.hpp"
#include "text/text_layer.hpp"

namespace {

bool named(const proper::SignalResult& r, const std::string& a, const std::string& b) {
  bool fa = false, fb = false;
  for (const auto& t : r.terms) {
    fa = fa || t.label == a;
    fb = fb || t.label == b;
  }
  return fa && fb;
}

}  // namespace

int main(int argc, char** argv) {
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 4;
  const int objects = argc > 2 ? std::atoi(argv[2]) : 100;
  const int epochs = argc > 3 ? std::atoi(argv[3]) : 5100;
  const double dt = argc > 4 ? std::atof(argv[4]) : 1000;
  const bool dropouts = argc > 5 && std::atoi(argv[5]) != 0;
  const bool hann = argc > 6 && std::atoi(argv[6]) != 0;
  proper::ProperOptions opt;
  opt.analysis.hann_fit = hann;
  long total = 0, ok_all = 0, ok_g = 0, ok_s = 0, ok_e = 0, ok_i = 0, ok_named = 0, covered = 0, flagged = 0,
       bad_flagged = 0;
  double seconds = 0;
  std::map<int, long> flags;  // flag value -> objects
  for (int seed = 1; seed <= seeds; ++seed) {
    proper::ModelSettings ms;
    ms.seed = static_cast<std::uint64_t>(seed);
    ms.objects = objects;
    ms.epochs = epochs;
    ms.dt = dt;
    if (dropouts) {
      ms.dropout_fraction = 0.3;
      ms.gap_fraction = 0.3;
    }
    const proper::ModelHistory model = proper::make_model_history(ms);
    { std::ofstream("orbitas.sal", std::ios::binary) << model.text; }
    proper::ProperHistory history;
    text_layer::TextLayer io(text_layer::Dialect::wide);
    spectral::load_history(io, history);
    const auto t0 = std::chrono::steady_clock::now();
    proper::AnalysisWorkspace ws;
    for (int r = 0; r < objects; ++r) {
      const proper::ProperElements p = proper::analyse_proper(history, r, opt, ws);
      const proper::PlantedObject& o = model.objects[static_cast<std::size_t>(r)];
      const double dg = std::abs(p.g - o.free_z.arcsec), ds = std::abs(p.s - o.free_zeta.arcsec);
      const double de = std::abs(p.e_p - o.free_z.amplitude), di = std::abs(p.i_p - o.free_zeta.amplitude);
      const bool g_ok = dg <= 1e-3, s_ok = ds <= 1e-3, e_ok = de <= 1e-5, i_ok = di <= 1e-4;
      const bool names = named(p.z, "g5", "g6") && named(p.zeta, "s6", "s4");
      const bool all = g_ok && s_ok && e_ok && i_ok && names;
      const bool cover = dg <= p.sigma_g && ds <= p.sigma_s && de <= p.sigma_e && di <= p.sigma_i;
      ++total;
      ok_all += all;
      ok_g += g_ok;
      ok_s += s_ok;
      ok_e += e_ok;
      ok_i += i_ok;
      ok_named += names;
      covered += cover;
      flagged += p.flag != 0;
      ++flags[p.flag];
      bad_flagged += !all && p.flag != 0;
      if (!all && std::getenv("SHOW"))
        std::printf(
            "seed %d obj %d g %.4f (%.2e, sig %.2e) s %.4f (%.2e, sig %.2e) e %.2e i %.2e nz %zu nzeta %zu "
            "flag %d\n",
            seed, o.number, o.free_z.arcsec, dg, p.sigma_g, o.free_zeta.arcsec, ds, p.sigma_s, de, di,
            p.z.terms.size(), p.zeta.terms.size(), p.flag);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  auto pct = [&](long n) { return 100.0 * static_cast<double>(n) / static_cast<double>(total); };
  std::printf("objects %ld  epochs %d  dt %g  dropouts %d  hann-fit %d\n", total, epochs, dt, dropouts, hann);
  std::printf("all within tolerances %.1f %%  (g %.1f  s %.1f  e_p %.1f  i_p %.1f  forced named %.1f)\n",
              pct(ok_all), pct(ok_g), pct(ok_s), pct(ok_e), pct(ok_i), pct(ok_named));
  std::printf("uncertainties cover the error %.1f %%  flagged %.1f %%  failures flagged %ld of %ld\n",
              pct(covered), pct(flagged), bad_flagged, total - ok_all);
  std::printf("flags:");
  for (const auto& [flag, count] : flags) std::printf("  %d: %ld", flag, count);
  std::printf("\n");
  std::printf("time per object %.2f ms (one thread)\n", 1e3 * seconds / static_cast<double>(total));
  return 0;
}
