#include "proper/secular_model_history.hpp"

#include <charconv>
#include <cmath>
#include <complex>

namespace proper {

namespace {

// splitmix64: a small generator whose sequence does not depend on the
// standard library's distributions.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  double normal() {  // Box-Muller
    const double u1 = 1.0 - uniform(), u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
};

constexpr double deg = 0.017453292519943295;
constexpr double arcsec_yr_to_rad_yr = 6.283185307179586 / 1296000.0;

void put(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void put(std::string& out, std::int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::complex<double> term_at(const PlantedTerm& t, double years) {
  const double a = t.arcsec * arcsec_yr_to_rad_yr * years + t.phase * deg;
  return t.amplitude * std::complex<double>(std::cos(a), std::sin(a));
}

}  // namespace

ModelHistory make_model_history(const ModelSettings& s) {
  Random rng{s.seed * 0x2545f4914f6cdd1dULL + 12345};
  ModelHistory h;
  // The planets' phases are the same for every object, as in a real history.
  std::vector<double> beta(s.forced_g.size()), gamma(s.forced_s.size());
  for (double& b : beta) b = rng.uniform(0, 360);
  for (double& c : gamma) c = rng.uniform(0, 360);
  for (std::int32_t j = 0; j < s.objects; ++j) {
    PlantedObject o;
    o.number = j + 1;
    o.a = rng.uniform(2.1, 3.3);
    o.free_z = {rng.uniform(s.g_low, s.g_high), rng.uniform(s.e_low, s.e_high), rng.uniform(0, 360)};
    o.free_zeta = {rng.uniform(s.s_low, s.s_high), rng.uniform(s.i_low, s.i_high), rng.uniform(0, 360)};
    for (std::size_t f = 0; f < s.forced_g.size(); ++f)
      o.forced_z.push_back({s.forced_g[f], rng.uniform(s.forced_e_low[f], s.forced_e_high[f]), beta[f]});
    for (std::size_t f = 0; f < s.forced_s.size(); ++f)
      o.forced_zeta.push_back({s.forced_s[f], rng.uniform(s.forced_i_low[f], s.forced_i_high[f]), gamma[f]});
    o.last_epoch = s.epochs - 1;
    if (rng.uniform() < s.dropout_fraction)
      o.last_epoch = static_cast<std::int32_t>(std::floor(s.epochs * rng.uniform(0.6, 1.0))) - 1;
    if (rng.uniform() < s.gap_fraction) {
      for (std::int32_t k = 1; k < o.last_epoch; ++k)
        if (rng.uniform() < 0.01) o.missing.push_back(k);
    }
    h.objects.push_back(std::move(o));
  }

  std::string& out = h.text;
  out.reserve(static_cast<std::size_t>(s.objects) * static_cast<std::size_t>(s.epochs) * 90);
  out += "linear secular model history\n";
  out += "t n / object a e i node argper M\n";
  std::vector<std::size_t> gap(h.objects.size(), 0);
  for (std::int32_t k = 0; k < s.epochs; ++k) {
    const double t = k * s.dt;
    h.times.push_back(t);
    std::int32_t present = 0;
    for (std::size_t j = 0; j < h.objects.size(); ++j) {
      const PlantedObject& o = h.objects[j];
      const bool gap_here = gap[j] < o.missing.size() && o.missing[gap[j]] == k;
      if (k <= o.last_epoch && !gap_here) ++present;
    }
    put(out, t);
    out += ' ';
    put(out, std::int64_t{present});
    out += '\n';
    for (std::size_t j = 0; j < h.objects.size(); ++j) {
      const PlantedObject& o = h.objects[j];
      // The noise is drawn for every object and epoch, present or not, so
      // that a drop-out leaves the other objects' series unchanged.
      const std::complex<double> nz(s.e_noise * rng.normal(), s.e_noise * rng.normal());
      const std::complex<double> ni(s.i_noise * rng.normal(), s.i_noise * rng.normal());
      const double mean_anomaly = rng.uniform(0, 360);
      const bool gap_here = gap[j] < o.missing.size() && o.missing[gap[j]] == k;
      if (gap_here) ++gap[j];
      if (k > o.last_epoch || gap_here) continue;
      std::complex<double> z = term_at(o.free_z, t) + nz;
      for (const PlantedTerm& f : o.forced_z) z += term_at(f, t);
      std::complex<double> zeta = term_at(o.free_zeta, t) + ni;
      for (const PlantedTerm& f : o.forced_zeta) zeta += term_at(f, t);
      const double varpi = std::arg(z) / deg;
      const double node = std::arg(zeta) / deg;
      put(out, std::int64_t{o.number});
      out += ' ';
      put(out, o.a);
      out += ' ';
      put(out, std::abs(z));
      out += ' ';
      put(out, std::abs(zeta));
      out += ' ';
      put(out, node);
      out += ' ';
      put(out, varpi - node);
      out += ' ';
      put(out, mean_anomaly);
      out += '\n';
    }
  }
  return h;
}

}  // namespace proper
