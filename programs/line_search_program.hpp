// The whole run of a spectral line search program: start-up lines, loading
// the history, one analysis and report per object, and the line table.
#pragma once

#include <cstdint>
#include <string_view>

#include "spectral/series_value.hpp"

namespace spectral {

struct ProcessLink;  // spectral/process_share.hpp

struct LineSearchTool {
  std::string_view name;         // program name, for its notices
  std::string_view line_file;    // table of accepted lines, "<name>.sal"
  std::string_view report_file;  // per-object reports, "<name>.det"
  SeriesValue value;             // component of the records analysed
  std::uint64_t memory = 0;      // bytes the run is to keep within; 0: no limit
  const ProcessLink* link = nullptr;  // the run shared among processes, or none
};

// Runs the program; returns its exit status.
int run_line_search(const LineSearchTool& tool);

}  // namespace spectral
