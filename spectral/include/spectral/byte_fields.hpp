// Plain values as their bytes, for results passed between the processes of
// one run (the same machine's representation at both ends).
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace spectral {

template <typename T>
void put_bytes(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(b, sizeof(T));
}

// The next value of `in`, which then starts after it.
template <typename T>
T take_bytes(std::string_view& in) {
  if (in.size() < sizeof(T)) throw std::runtime_error("a result cut short between processes");
  T v;
  std::memcpy(&v, in.data(), sizeof(T));
  in.remove_prefix(sizeof(T));
  return v;
}

}  // namespace spectral
