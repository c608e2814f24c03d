// Writes a full-capacity orbit history for timing whole eccpeaks and
// incpeaks runs: 4100 objects over 5100 epochs, one every 1000 years (about
// 1.6 GB; not kept in the repository). Each object moves on secular circles
// as in the bundled example: its eccentricity vector a free term at its own
// proper frequency g plus forced terms at g5 and g6, its inclination vector
// a free term at its own s plus a forced term at s6, with a little noise.
//
//   make_full_history [file [objects [epochs]]]   (default orbitas.sal 4100 5100)
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr double deg = 0.017453292519943295;
constexpr double g5 = 4.257, g6 = 28.245, s6 = -26.345;  // arcsec per year

void put(std::string& s, double v, int decimals, int width) {
  char buf[48];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals).ptr;
  for (int pad = width - static_cast<int>(end - buf); pad > 0; --pad) s.push_back(' ');
  s.append(buf, end);
}

void put_int(std::string& s, long v, int width) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  for (int pad = width - static_cast<int>(end - buf); pad > 0; --pad) s.push_back(' ');
  s.append(buf, end);
}

double angle(double rate_arcsec, double t, double phase_deg) {
  return (rate_arcsec * t / 3600.0 + phase_deg) * deg;
}

// A small deterministic noise in [-0.5, 0.5).
double noise(std::uint64_t a, std::uint64_t b) {
  std::uint64_t x = a * 0x9E3779B97F4A7C15ull + b * 0xBF58476D1CE4E5B9ull;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 29;
  return static_cast<double>(x >> 11) * 0x1p-53 - 0.5;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "orbitas.sal";
  const int objects = argc > 2 ? std::atoi(argv[2]) : 4100;
  const int epochs = argc > 3 ? std::atoi(argv[3]) : 5100;
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    std::perror(path);
    return 1;
  }
  std::string s;
  s += "  Integracion secular sintetica de capacidad completa, paso 1000 a\n";
  s += "  t  n / obj  a  e  i  nodo  argper  anomed\n";
  for (int k = 0; k < epochs; ++k) {
    const double t = 1000.0 * k;
    put(s, t, 1, 14);
    put_int(s, objects, 6);
    s.push_back('\n');
    for (int o = 1; o <= objects; ++o) {
      const double a = 2.1 + 1.2 * (o % 997) / 997.0;
      const double g = 30.0 + 60.0 * (o % 1013) / 1013.0, sf = -(10.0 + 70.0 * (o % 1009) / 1009.0);
      const double ef = 0.02 + 0.2 * (o % 101) / 101.0, inc = 1.0 + 15.0 * (o % 103) / 103.0;
      const double ph = 3.7 * o;
      const double kv = ef * std::cos(angle(g, t, ph)) + 0.03 * std::cos(angle(g5, t, 30.0)) +
                        0.012 * std::cos(angle(g6, t, 120.0)) + 2e-4 * noise(o, 2 * k);
      const double hv = ef * std::sin(angle(g, t, ph)) + 0.03 * std::sin(angle(g5, t, 30.0)) +
                        0.012 * std::sin(angle(g6, t, 120.0)) + 2e-4 * noise(o, 2 * k + 1);
      const double qv = inc * std::cos(angle(sf, t, 2 * ph)) + 0.8 * std::cos(angle(s6, t, 300.0));
      const double pv = inc * std::sin(angle(sf, t, 2 * ph)) + 0.8 * std::sin(angle(s6, t, 300.0));
      const double e = std::hypot(kv, hv), i = std::hypot(qv, pv);
      const double varpi = std::fmod(std::atan2(hv, kv) / deg + 360.0, 360.0);
      const double node = std::fmod(std::atan2(pv, qv) / deg + 360.0, 360.0);
      const double argper = std::fmod(varpi - node + 360.0, 360.0);
      const double mean_anomaly = std::fmod(t * 360.0 / (a * std::sqrt(a)), 360.0);
      put_int(s, o, 6);
      put(s, a, 6, 11);
      put(s, e, 9, 13);
      put(s, i, 8, 13);
      put(s, node, 8, 13);
      put(s, argper, 8, 13);
      put(s, mean_anomaly, 8, 13);
      s.push_back('\n');
    }
    if (std::fwrite(s.data(), 1, s.size(), out) != s.size()) {
      std::perror(path);
      return 1;
    }
    s.clear();
  }
  if (std::fclose(out) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
