#include "proper/fundamental_frequencies.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "text/text_error.hpp"

namespace proper {

const FundamentalTable& default_fundamentals() {
  static const FundamentalTable table{{{"g1", 5.59, false},
                                       {"g2", 7.452, false},
                                       {"g3", 17.368, false},
                                       {"g4", 17.916, false},
                                       {"g5", 4.257, true},
                                       {"g6", 28.245, true},
                                       {"g7", 3.088, true},
                                       {"g8", 0.673, true}},
                                      {{"s1", -5.61, false},
                                       {"s2", -7.06, false},
                                       {"s3", -18.851, false},
                                       {"s4", -17.755, false},
                                       {"s5", 0.0, false},
                                       {"s6", -26.348, true},
                                       {"s7", -2.993, true},
                                       {"s8", -0.692, true}}};
  return table;
}

namespace {

std::string_view next_word(std::string_view& line) {
  std::size_t a = 0;
  while (a < line.size() && (line[a] == ' ' || line[a] == '\t' || line[a] == '\r')) ++a;
  std::size_t b = a;
  while (b < line.size() && line[b] != ' ' && line[b] != '\t' && line[b] != '\r') ++b;
  const std::string_view word = line.substr(a, b - a);
  line.remove_prefix(b);
  return word;
}

[[noreturn]] void bad_line(int number, const std::string& why) {
  throw std::invalid_argument("line " + std::to_string(number) + ": " + why);
}

}  // namespace

FundamentalTable parse_fundamentals(std::string_view text) {
  FundamentalTable table;
  int number = 0;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ++number;
    std::string_view name = next_word(line);
    if (name.empty() || name.front() == '#') continue;
    if (name.front() != 'g' && name.front() != 's') bad_line(number, "a name starting with g or s expected");
    const std::string_view value = next_word(line);
    Fundamental f{std::string(name), 0.0, true};
    const auto r = std::from_chars(value.data(), value.data() + value.size(), f.value);
    if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size())
      bad_line(number, "a frequency in arcsec/yr expected after " + std::string(name));
    const std::string_view combine = next_word(line);
    if (combine == "0") {
      f.combine = false;
    } else if (!combine.empty() && combine != "1") {
      bad_line(number, "combine flag 0 or 1 expected");
    }
    if (!next_word(line).empty()) bad_line(number, "unexpected text after the frequency");
    (name.front() == 'g' ? table.g : table.s).push_back(std::move(f));
  }
  return table;
}

FundamentalTable read_fundamentals_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw text_layer::ProgramError("cannot read the frequency table " + path);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return parse_fundamentals(text.str());
  } catch (const std::invalid_argument& e) {
    throw text_layer::ProgramError("frequency table " + path + ", " + e.what());
  }
}

}  // namespace proper
