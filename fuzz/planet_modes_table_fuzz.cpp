// driftcurve's reader of the planets' term table (--planet-modes FILE) on
// any text. Properties: it ends; a refusal says which line ("line N: ...");
// an accepted table holds finite frequencies, amplitudes and phases, no
// negative amplitude, each object once, and no more terms than lines.
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include "secular/planet_modes_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto table = secular::parse_planet_modes_table(text);
    std::set<long> seen;
    std::size_t terms = 0;
    for (const auto& o : table) {
      if (!seen.insert(o.object).second) __builtin_trap();
      for (const auto* list : {&o.modes.z, &o.modes.zeta})
        for (const auto& t : *list) {
          ++terms;
          if (!std::isfinite(t.frequency) || !std::isfinite(t.phase) || !std::isfinite(t.amplitude) ||
              t.amplitude < 0.0)
            __builtin_trap();
        }
    }
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (terms > lines) __builtin_trap();
  } catch (const std::invalid_argument& e) {
    if (std::string(e.what()).rfind("line ", 0) != 0) __builtin_trap();
  }
  return 0;
}
