// --memory SIZE of the programs that hold a whole orbit history in tables
// (eccpeaks, incpeaks, properfreq): the most memory the run is to take.
// Without it, all of the physical memory: a run whose tables fit goes as it
// always did; one whose tables would not fit is analysed in batches of
// objects, with the same files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "command_line.hpp"

namespace programs {

inline constexpr OptionSpec memory_option{"--memory", "SIZE",
                                          "memory to keep within: 64M, 8G (default: all)"};

// "123", "64K", "64M", "8G", "1T" (binary multiples, either case) in bytes;
// nothing for anything else, zero or a size beyond 64 bits.
std::optional<std::uint64_t> parse_memory_size(std::string_view text);

// The machine's physical memory in bytes (1 GiB when the system does not say).
std::uint64_t physical_memory_bytes();

// The budget of the run: --memory's value, else the physical memory;
// nothing after refusing a bad value (exit status 2, as for any bad argument).
std::optional<std::uint64_t> memory_budget(const ProgramHelp& help, const ParsedOptions& options);

}  // namespace programs
