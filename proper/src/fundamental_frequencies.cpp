#include "proper/fundamental_frequencies.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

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

// One line of a table (without its line end) into `table`.
void add_line(std::string_view line, int number, FundamentalTable& table) {
  std::string_view name = next_word(line);
  if (name.empty() || name.front() == '#') return;
  if (name.front() != 'g' && name.front() != 's') bad_line(number, "a name starting with g or s expected");
  std::vector<Fundamental>& list = name.front() == 'g' ? table.g : table.s;
  if (list.size() == max_fundamentals)
    bad_line(number, "more than " + std::to_string(max_fundamentals) + " frequencies starting with " +
                         std::string(1, name.front()));
  const std::string_view value = next_word(line);
  Fundamental f{std::string(name), 0.0, true};
  const auto r = std::from_chars(value.data(), value.data() + value.size(), f.value);
  // Not a number and the infinities are not frequencies.
  if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(f.value))
    bad_line(number, "a frequency in arcsec/yr expected after " + std::string(name));
  const std::string_view combine = next_word(line);
  if (combine == "0") {
    f.combine = false;
  } else if (!combine.empty() && combine != "1") {
    bad_line(number, "combine flag 0 or 1 expected");
  }
  if (!next_word(line).empty()) bad_line(number, "unexpected text after the frequency");
  list.push_back(std::move(f));
}

// The lines of a table from `next` (a byte, or EOF at the end), each taken
// into the table as soon as it is read: a bad line stops the reading there.
// A line may be at most max_table_line bytes long, but for a comment, whose
// rest is skipped unread.
template <typename Next>
FundamentalTable read_lines(Next next) {
  FundamentalTable table;
  std::string line;
  int number = 0;
  for (;;) {
    line.clear();
    int c = next();
    if (c == EOF) break;
    ++number;
    for (; c != EOF && c != '\n'; c = next()) {
      if (line.size() == max_table_line) {
        std::string_view rest = line;
        const std::string_view first = next_word(rest);
        if (first.empty() || first.front() != '#')
          bad_line(number, "longer than " + std::to_string(max_table_line) + " characters");
        while (c != EOF && c != '\n') c = next();
        break;
      }
      line.push_back(static_cast<char>(c));
    }
    add_line(line, number, table);
    if (c == EOF) break;
  }
  return table;
}

}  // namespace

FundamentalTable parse_fundamentals(std::string_view text) {
  std::size_t at = 0;
  return read_lines([&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF; });
}

FundamentalTable read_fundamentals_file(const std::string& path) {
  // A directory opens as a file that reads as empty: it is refused here.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw text_layer::ProgramError("cannot read the frequency table " + path + ": a directory");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw text_layer::ProgramError("cannot read the frequency table " + path);
  std::streambuf& bytes = *in.rdbuf();
  try {
    return read_lines([&]() -> int {
      const auto c = bytes.sbumpc();
      return c == std::char_traits<char>::eof() ? EOF : static_cast<unsigned char>(c);
    });
  } catch (const std::invalid_argument& e) {
    throw text_layer::ProgramError("frequency table " + path + ", " + e.what());
  }
}

}  // namespace proper
