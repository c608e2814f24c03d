#include "proper_bytes.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace proper {

namespace {

template <typename T>
void put(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(b, sizeof(T));
}

template <typename T>
T take(std::string_view& in) {
  if (in.size() < sizeof(T)) throw std::runtime_error("a result cut short between processes");
  T v;
  std::memcpy(&v, in.data(), sizeof(T));
  in.remove_prefix(sizeof(T));
  return v;
}

void put_signal(std::string& out, const SignalResult& s) {
  put(out, static_cast<std::uint32_t>(s.terms.size()));
  for (const FoundTerm& t : s.terms) {
    for (double v : {t.cycles, t.arcsec, t.amplitude, t.phase, t.sigma_arcsec, t.sigma_amplitude})
      put(out, v);
    put(out, static_cast<std::uint32_t>(t.label.size()));
    out += t.label;
  }
  put(out, s.free);
  put(out, s.flag);
}

void take_signal(std::string_view& in, SignalResult& s) {
  s.terms.resize(take<std::uint32_t>(in));
  for (FoundTerm& t : s.terms) {
    for (double* v : {&t.cycles, &t.arcsec, &t.amplitude, &t.phase, &t.sigma_arcsec, &t.sigma_amplitude})
      *v = take<double>(in);
    const auto n = take<std::uint32_t>(in);
    if (in.size() < n) throw std::runtime_error("a result cut short between processes");
    t.label = std::string(in.substr(0, n));
    in.remove_prefix(n);
  }
  s.free = take<int>(in);
  s.flag = take<std::int32_t>(in);
}

}  // namespace

void append_elements(std::string& out, const ProperElements& p) {
  put(out, p.object);
  put(out, p.samples);
  for (double v : {p.mean_a, p.e_p, p.i_p, p.g, p.s, p.sigma_e, p.sigma_i, p.sigma_g, p.sigma_s}) put(out, v);
  put(out, p.flag);
  put_signal(out, p.z);
  put_signal(out, p.zeta);
}

std::vector<ProperElements> elements_from(std::string_view in) {
  std::vector<ProperElements> out;
  while (!in.empty()) {
    ProperElements& p = out.emplace_back();
    p.object = take<std::int32_t>(in);
    p.samples = take<std::int32_t>(in);
    for (double* v : {&p.mean_a, &p.e_p, &p.i_p, &p.g, &p.s, &p.sigma_e, &p.sigma_i, &p.sigma_g, &p.sigma_s})
      *v = take<double>(in);
    p.flag = take<std::int32_t>(in);
    take_signal(in, p.z);
    take_signal(in, p.zeta);
  }
  return out;
}

}  // namespace proper
