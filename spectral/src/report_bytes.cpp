#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "spectral/process_share.hpp"

namespace spectral {

namespace {

template <typename T>
void put(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(b, sizeof(T));
}

template <typename T>
T take(std::string_view& in) {
  if (in.size() < sizeof(T)) throw std::runtime_error("a report cut short between processes");
  T v;
  std::memcpy(&v, in.data(), sizeof(T));
  in.remove_prefix(sizeof(T));
  return v;
}

}  // namespace

void append_report(std::string& out, const ObjectReport& r) {
  put(out, r.object);
  put(out, r.length);
  put(out, r.frequency_error);
  put(out, r.line_width);
  put(out, r.nyquist);
  put(out, static_cast<std::uint32_t>(r.lines.size()));
  for (const SpectralLine& l : r.lines) {
    put(out, l.frequency);
    put(out, l.cce);
    put(out, l.constant);
    put(out, l.amplitude);
  }
}

std::vector<ObjectReport> reports_from(std::string_view in) {
  std::vector<ObjectReport> reports;
  while (!in.empty()) {
    ObjectReport& r = reports.emplace_back();
    r.object = take<std::int32_t>(in);
    r.length = take<std::int32_t>(in);
    r.frequency_error = take<double>(in);
    r.line_width = take<double>(in);
    r.nyquist = take<double>(in);
    r.lines.resize(take<std::uint32_t>(in));
    for (SpectralLine& l : r.lines) {
      l.frequency = take<double>(in);
      l.cce = take<double>(in);
      l.constant = take<double>(in);
      l.amplitude = take<double>(in);
    }
  }
  return reports;
}

}  // namespace spectral
