#include "memory_option.hpp"

#include <unistd.h>

#include <charconv>
#include <string>

namespace programs {

std::optional<std::uint64_t> parse_memory_size(std::string_view text) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view suffix(end, static_cast<std::size_t>(text.data() + text.size() - end));
  int shift = 0;
  if (suffix.size() == 1) {
    switch (suffix[0]) {
      case 'k':
      case 'K': shift = 10; break;
      case 'm':
      case 'M': shift = 20; break;
      case 'g':
      case 'G': shift = 30; break;
      case 't':
      case 'T': shift = 40; break;
      default: return std::nullopt;
    }
  } else if (!suffix.empty()) {
    return std::nullopt;
  }
  if (n == 0 || n > (~std::uint64_t{0} >> shift)) return std::nullopt;
  return n << shift;
}

std::uint64_t physical_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return std::uint64_t{1} << 30;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

std::optional<std::uint64_t> memory_budget(const ProgramHelp& help, const ParsedOptions& options) {
  const auto v = options.value(memory_option.name);
  if (!v) return physical_memory_bytes();
  const auto size = parse_memory_size(*v);
  if (!size) refuse_option(help, "bad value '" + *v + "' for --memory (a size such as 64M or 8G)");
  return size;
}

}  // namespace programs
