#include "proper_bytes.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "spectral/byte_fields.hpp"

namespace proper {

using spectral::put_bytes;
using spectral::take_bytes;

namespace {

void put_signal(std::string& out, const SignalResult& s) {
  put_bytes(out, static_cast<std::uint32_t>(s.terms.size()));
  for (const FoundTerm& t : s.terms) {
    for (double v : {t.cycles, t.arcsec, t.amplitude, t.phase, t.sigma_arcsec, t.sigma_amplitude})
      put_bytes(out, v);
    put_bytes(out, static_cast<std::uint32_t>(t.label.size()));
    out += t.label;
  }
  put_bytes(out, s.free);
  put_bytes(out, s.flag);
}

void take_signal(std::string_view& in, SignalResult& s) {
  s.terms.resize(take_bytes<std::uint32_t>(in));
  for (FoundTerm& t : s.terms) {
    for (double* v : {&t.cycles, &t.arcsec, &t.amplitude, &t.phase, &t.sigma_arcsec, &t.sigma_amplitude})
      *v = take_bytes<double>(in);
    const auto n = take_bytes<std::uint32_t>(in);
    if (in.size() < n) throw std::runtime_error("a result cut short between processes");
    t.label = std::string(in.substr(0, n));
    in.remove_prefix(n);
  }
  s.free = take_bytes<int>(in);
  s.flag = take_bytes<std::int32_t>(in);
}

}  // namespace

void append_elements(std::string& out, const ProperElements& p) {
  put_bytes(out, p.object);
  put_bytes(out, p.samples);
  for (double v : {p.mean_a, p.e_p, p.i_p, p.g, p.s, p.sigma_e, p.sigma_i, p.sigma_g, p.sigma_s}) put_bytes(out, v);
  put_bytes(out, p.flag);
  put_signal(out, p.z);
  put_signal(out, p.zeta);
}

std::vector<ProperElements> elements_from(std::string_view in) {
  std::vector<ProperElements> out;
  while (!in.empty()) {
    ProperElements& p = out.emplace_back();
    p.object = take_bytes<std::int32_t>(in);
    p.samples = take_bytes<std::int32_t>(in);
    for (double* v : {&p.mean_a, &p.e_p, &p.i_p, &p.g, &p.s, &p.sigma_e, &p.sigma_i, &p.sigma_g, &p.sigma_s})
      *v = take_bytes<double>(in);
    p.flag = take_bytes<std::int32_t>(in);
    take_signal(in, p.z);
    take_signal(in, p.zeta);
  }
  return out;
}

}  // namespace proper
