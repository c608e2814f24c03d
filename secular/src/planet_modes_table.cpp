#include "secular/planet_modes_table.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "secular/secular_constants.hpp"

namespace secular {

namespace {

std::string_view next_word(std::string_view& line) {
  std::size_t b = 0;
  while (b < line.size() && (line[b] == ' ' || line[b] == '\t' || line[b] == '\r')) ++b;
  std::size_t e = b;
  while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '\r') ++e;
  const std::string_view word = line.substr(b, e - b);
  line.remove_prefix(e);
  return word;
}

[[noreturn]] void bad_line(int number, const std::string& why) {
  throw std::invalid_argument("line " + std::to_string(number) + ": " + why);
}

template <class T>
T read_number(std::string_view word, int number, const char* what) {
  T v{};
  const auto r = std::from_chars(word.data(), word.data() + word.size(), v);
  if (word.empty() || r.ec != std::errc() || r.ptr != word.data() + word.size())
    bad_line(number, std::string(what) + " expected, not '" + std::string(word) + "'");
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(v)) bad_line(number, std::string(what) + " is not a finite number");
  return v;
}

}  // namespace

std::vector<ObjectModes> parse_planet_modes_table(std::string_view text) {
  std::vector<ObjectModes> objects;
  std::unordered_map<long, std::size_t> index;  // object number -> place in `objects`
  bool in_header = false;
  int number = 0;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ++number;
    std::string_view rest = line;
    const std::string_view first = next_word(rest);
    if (first.empty()) continue;
    if (first.front() == '#') {
      // A header after term lines opens another run: the last run counts.
      if (!in_header) {
        objects.clear();
        index.clear();
      }
      in_header = true;
      continue;
    }
    in_header = false;
    const long object = read_number<long>(first, number, "an object number");
    const std::string_view signal = next_word(rest);
    if (signal != "z" && signal != "zeta")
      bad_line(number, "signal z or zeta expected, not '" + std::string(signal) + "'");
    read_number<long>(next_word(rest), number, "a term number");
    const double f = read_number<double>(next_word(rest), number, "a frequency in arcsec/yr");
    read_number<double>(next_word(rest), number, "a frequency in cycles/yr");
    const double amplitude = read_number<double>(next_word(rest), number, "an amplitude");
    const double phase = read_number<double>(next_word(rest), number, "a phase in degrees");
    if (amplitude < 0.0) bad_line(number, "the amplitude is negative");
    // A table of many objects (properfreq on a whole belt) is looked up by
    // object number, not searched.
    const auto [where, added] = index.try_emplace(object, objects.size());
    if (added) objects.push_back(ObjectModes{object, {}});
    ObjectModes* entry = &objects[where->second];
    const bool is_z = signal == "z";
    // Degrees to radians by the same product as the input elements, so that
    // a term holding an orbit's angles gives that orbit's doubles.
    auto& terms = is_z ? entry->modes.z : entry->modes.zeta;
    terms.push_back(ModeTerm{arcsec_per_year_to_radians(f), is_z ? amplitude : amplitude * deg_to_rad,
                             phase * deg_to_rad});
  }
  return objects;
}

std::vector<PlanetModes> select_objects(const std::vector<ObjectModes>& table,
                                        const std::vector<long>& objects) {
  std::vector<PlanetModes> out;
  for (long wanted : objects) {
    const ObjectModes* found = nullptr;
    for (const auto& o : table)
      if (o.object == wanted) found = &o;
    if (found == nullptr)
      throw std::invalid_argument("object " + std::to_string(wanted) + " has no terms in the table");
    out.push_back(found->modes);
  }
  return out;
}

}  // namespace secular
