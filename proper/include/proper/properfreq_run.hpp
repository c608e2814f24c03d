// The whole run of properfreq: the frequency table, the history, the proper
// elements of every object (in parallel) and the two tables appended to
// properfreq.sal and properfreq.det, in row order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "proper/proper_elements.hpp"
#include "text/text_layer.hpp"

namespace spectral {
struct ProcessLink;  // spectral/process_share.hpp
}  // namespace spectral

namespace proper {

inline constexpr std::string_view properfreq_name = "properfreq";

struct ProperfreqSettings {
  ProperOptions options;
  std::optional<std::string> fundamentals_file;  // replaces the built-in table
  int threads = 0;                               // 0: OpenMP's default
  std::uint64_t memory = 0;                      // bytes to keep within; 0: no limit
  const spectral::ProcessLink* link = nullptr;   // the run shared among processes, or none
};

// What a watcher of the run (a progress line) is told; either may be empty.
struct RunProgress {
  std::function<void(long total)> counting;  // the analysis of `total` objects starts
  std::function<void(long done)> finished;   // `done` objects are finished
};

// The body of the program for text_layer::run_program (wide dialect).
void run_properfreq(text_layer::TextLayer& io, const ProperfreqSettings& settings,
                    const RunProgress& progress = {});

}  // namespace proper
