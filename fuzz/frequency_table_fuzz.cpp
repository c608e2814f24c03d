// properfreq's reader of a frequency table (--frequencies) on any file.
// Properties: the file reader and the text parser agree (the same table, or
// a refusal at the same line); a refusal names the file and the line; an
// accepted table holds names starting with g or s, finite values and no
// more frequencies of a kind than a table may hold; memory stays within a
// bound of the input's size.
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_support.hpp"
#include "proper/fundamental_frequencies.hpp"
#include "text/text_error.hpp"

namespace {

// The table as text, or the refusal's line ("line N: ...").
std::string outcome_of_text(std::string_view text) {
  try {
    const proper::FundamentalTable t = proper::parse_fundamentals(text);
    std::string out;
    for (const auto* list : {&t.g, &t.s})
      for (const proper::Fundamental& f : *list)
        out += f.name + " " + std::to_string(f.value) + (f.combine ? " 1\n" : " 0\n");
    return out;
  } catch (const std::invalid_argument& e) {
    return std::string("refused ") + e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  suite_fuzz::write_input("table.txt", text);
  const std::size_t before = suite_fuzz::live_bytes();
  suite_fuzz::reset_peak();
  std::string from_file;
  try {
    const proper::FundamentalTable t = proper::read_fundamentals_file("table.txt");
    suite_fuzz::require(t.g.size() <= proper::max_fundamentals && t.s.size() <= proper::max_fundamentals,
                        "more frequencies of a kind than a table may hold");
    for (const auto* list : {&t.g, &t.s})
      for (const proper::Fundamental& f : *list) {
        suite_fuzz::require(!f.name.empty() && (f.name.front() == 'g' || f.name.front() == 's'),
                            "a name not starting with g or s accepted");
        suite_fuzz::require((f.name.front() == 'g') == (list == &t.g), "a frequency in the other list");
        suite_fuzz::require(std::isfinite(f.value), "a frequency accepted that is not finite");
        from_file += f.name + " " + std::to_string(f.value) + (f.combine ? " 1\n" : " 0\n");
      }
  } catch (const text_layer::ProgramError& e) {
    const std::string what = e.what();
    const std::string head = "frequency table table.txt, ";
    suite_fuzz::require(what.rfind(head + "line ", 0) == 0, "a refusal that does not name the file and line");
    from_file = "refused " + what.substr(head.size());
  }
  suite_fuzz::require(suite_fuzz::peak_bytes() - before <= (std::size_t{1} << 20) + 64 * size,
                      "memory beyond the bound of the input's size");
  suite_fuzz::require(outcome_of_text(text) == from_file, "the file reader and the text parser disagree");
  return 0;
}
