#include "history_writer.hpp"

#include <charconv>

namespace nbody {

namespace {

void put(std::string& out, double x) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

void put_fixed(std::string& out, double x, int decimals) {
  char buf[48];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}

void put(std::string& out, std::int64_t x) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

}  // namespace

void append_header(std::string& out, const std::string& first, const std::string& second) {
  out += first;
  out += '\n';
  out += second;
  out += '\n';
}

void append_epoch(std::string& out, double t, const std::vector<std::int32_t>& numbers,
                  const std::vector<Elements>& elements, bool compact) {
  put(out, t);
  out += ' ';
  put(out, static_cast<std::int64_t>(numbers.size()));
  out += '\n';
  for (std::size_t j = 0; j < numbers.size(); ++j) {
    const Elements& e = elements[j];
    put(out, std::int64_t{numbers[j]});
    if (compact) {
      const double values[6] = {e.a, e.e, e.i, e.node, e.argper, e.mean_anomaly};
      const int decimals[6] = {7, 8, 6, 6, 6, 3};
      for (int c = 0; c < 6; ++c) {
        out += ' ';
        put_fixed(out, values[c], decimals[c]);
      }
    } else {
      for (double x : {e.a, e.e, e.i, e.node, e.argper, e.mean_anomaly}) {
        out += ' ';
        put(out, x);
      }
    }
    out += '\n';
  }
}

}  // namespace nbody
