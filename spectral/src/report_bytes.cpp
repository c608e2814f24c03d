#include <cstdint>
#include <stdexcept>

#include "spectral/byte_fields.hpp"
#include "spectral/process_share.hpp"

namespace spectral {

void append_report(std::string& out, const ObjectReport& r) {
  put_bytes(out, r.object);
  put_bytes(out, r.length);
  put_bytes(out, r.frequency_error);
  put_bytes(out, r.line_width);
  put_bytes(out, r.nyquist);
  put_bytes(out, static_cast<std::uint32_t>(r.lines.size()));
  for (const SpectralLine& l : r.lines) {
    put_bytes(out, l.frequency);
    put_bytes(out, l.cce);
    put_bytes(out, l.constant);
    put_bytes(out, l.amplitude);
  }
}

std::vector<ObjectReport> reports_from(std::string_view in) {
  std::vector<ObjectReport> reports;
  while (!in.empty()) {
    ObjectReport& r = reports.emplace_back();
    r.object = take_bytes<std::int32_t>(in);
    r.length = take_bytes<std::int32_t>(in);
    r.frequency_error = take_bytes<double>(in);
    r.line_width = take_bytes<double>(in);
    r.nyquist = take_bytes<double>(in);
    r.lines.resize(take_bytes<std::uint32_t>(in));
    for (SpectralLine& l : r.lines) {
      l.frequency = take_bytes<double>(in);
      l.cce = take_bytes<double>(in);
      l.constant = take_bytes<double>(in);
      l.amplitude = take_bytes<double>(in);
    }
  }
  return reports;
}

}  // namespace spectral
