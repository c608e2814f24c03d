// Format parsing and the fixed-field writer of both dialects, read back by
// the free-form reader. The input is a format text, a byte 0, a dialect byte
// and the bytes of one value per field. Properties: a format is either
// refused with std::invalid_argument or gives fields of the four kinds; every
// field takes exactly its width; an F or E field shows asterisks exactly when
// the value cannot be written in it; otherwise the free-form reader reads it
// back as the value rounded as the field says (F: to d decimals, E: to d
// significant digits; exact halves to even in compact, away from zero in
// wide), and an I field reads back as the integer.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "text/field_format.hpp"
#include "text/text_layer.hpp"

using namespace text_layer;

namespace {

// The exact decimal expansion of |x| to `digits` places after the point (or,
// scientific, `digits` places after the first significant digit), rounded to
// nearest with exact halves to even (std::to_chars) or away from zero.
std::string rounded(double x, int digits, bool scientific, bool halves_away) {
  static char buf[2400];
  const double m = std::fabs(x);
  const auto fmt = scientific ? std::chars_format::scientific : std::chars_format::fixed;
  auto r = std::to_chars(buf, buf + sizeof buf, m, fmt, digits);
  std::string nearest(buf, r.ptr);
  if (!halves_away) return nearest;
  // An exact half: the expansion one place further ends in 5 and nothing
  // follows it (the whole expansion has at most 1100 places).
  r = std::to_chars(buf, buf + sizeof buf, m, fmt, 1100);
  std::string_view full(buf, static_cast<std::size_t>(r.ptr - buf));
  std::size_t e = full.find('e');
  std::string_view mant = full.substr(0, e);
  std::size_t point = mant.find('.');
  std::size_t cut = point + 1 + static_cast<std::size_t>(digits);
  bool half = mant[cut] == '5' && mant.find_first_not_of('0', cut + 1) == std::string_view::npos;
  if (!half) return nearest;
  // Round the truncated digits up by one unit of the last place.
  std::string up(mant.substr(0, cut));
  if (!up.empty() && up.back() == '.') up.pop_back();
  int k = static_cast<int>(up.size()) - 1;
  for (; k >= 0; --k) {
    if (up[k] == '.') continue;
    if (up[k] == '9') {
      up[k] = '0';
    } else {
      ++up[k];
      break;
    }
  }
  if (k < 0) up.insert(0, "1");
  if (scientific) {
    // 9.99e5 rounded up is 10.00e5: keep the form, from_chars reads it.
    up += std::string(full.substr(e));
  }
  return up;
}

double decimal_value(const std::string& text) {
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the largest double: the reader gives an infinity.
    return std::numeric_limits<double>::infinity();
  }
  return v;
}

bool all_zero_digits(const std::string& s) {
  for (char c : s) {
    if (c >= '1' && c <= '9') return false;
    if (c == 'e') break;
  }
  return true;
}

struct Written {
  char kind;
  double expected_real;
  std::int32_t expected_int;
  std::string field;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [head, rest] = suite_fuzz::split_at_nul(data, size);
  FieldFormat format;
  try {
    format = FieldFormat::parse(head);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  suite_fuzz::require(!format.fields.empty(), "a format without fields");
  for (const Field& f : format.fields) {
    suite_fuzz::require(f.kind == 'I' || f.kind == 'F' || f.kind == 'E' || f.kind == 'A',
                        "a field of no kind");
    suite_fuzz::require(f.width >= 1 && f.digits >= 0, "a field without width");
    // Formats are the programs' own texts: keep to widths a record can have.
    if (f.width > 4096 || f.digits > 1000) return 0;
  }
  if (rest.empty()) return 0;
  const Dialect dialect = (rest[0] & 1) ? Dialect::wide : Dialect::compact;
  const bool wide = dialect == Dialect::wide;
  std::string_view bytes = rest.substr(1);

  std::vector<Value> values;
  std::vector<std::string> texts;
  texts.reserve(format.fields.size());
  for (const Field& f : format.fields) {
    if (values.size() == 64) break;
    if (f.kind == 'A') {
      const std::size_t n = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 40;
      bytes.remove_prefix(bytes.empty() ? 0 : 1);
      texts.emplace_back(bytes.substr(0, n));
      bytes.remove_prefix(std::min(n, bytes.size()));
      values.emplace_back(std::string_view(texts.back()));
    } else if (f.kind == 'I') {
      if (bytes.size() < 4) break;
      std::int32_t v;
      std::memcpy(&v, bytes.data(), 4);
      bytes.remove_prefix(4);
      values.emplace_back(v);
    } else {
      if (bytes.size() < 8) break;
      double v;
      std::memcpy(&v, bytes.data(), 8);
      bytes.remove_prefix(8);
      values.emplace_back(v);
    }
  }
  if (values.empty()) return 0;

  std::string out;
  format_fields(out, format, values, dialect);
  std::size_t width = 0;
  for (std::size_t k = 0; k < values.size(); ++k) width += static_cast<std::size_t>(format.fields[k].width);
  suite_fuzz::require(out.size() == width + 1 && out.back() == '\n',
                      "a record that is not the fields' width");

  // Each number field on a line of its own, read back free-form.
  std::vector<Written> numbers;
  std::string file;
  std::size_t col = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const Field& f = format.fields[k];
    const std::string field = out.substr(col, static_cast<std::size_t>(f.width));
    col += static_cast<std::size_t>(f.width);
    const Value& v = values[k];
    const bool stars = field.find_first_not_of('*') == std::string::npos;
    if (f.kind == 'A') {
      const std::string_view text = v.text;
      const std::string want = text.size() >= field.size()
                                   ? std::string(text.substr(0, field.size()))
                                   : std::string(field.size() - text.size(), ' ') + std::string(text);
      suite_fuzz::require(field == want, "an A field that is not its text right-aligned");
      continue;
    }
    if (f.kind == 'I') {
      const std::string digits = std::to_string(v.integer);
      suite_fuzz::require(stars == (digits.size() > field.size()), "asterisks in an I field where it fits");
      if (!stars) numbers.push_back({'I', 0, v.integer, field});
      continue;
    }
    const double x = v.real;
    if (!std::isfinite(x)) {
      suite_fuzz::require(field.find_first_not_of(' ') != std::string::npos,
                          "an empty field for a non-finite value");
      continue;
    }
    const bool scientific = f.kind == 'E';
    const int places = scientific ? std::max(f.digits, 1) - 1 : f.digits;
    std::string r = rounded(x, places, scientific, wide);
    const bool zero = all_zero_digits(r);
    const bool minus = std::signbit(x) && (wide || (!zero && x != 0));
    std::size_t need;
    if (scientific) {
      need = minus + 1 + static_cast<std::size_t>(std::max(f.digits, 1)) + 4;  // ".d...dE+xx"
    } else {
      const std::string text = f.digits == 0 ? r + "." : r;
      need = text.size() + minus;
      if (text[0] == '0' && text[1] == '.') --need;
    }
    suite_fuzz::require(stars == (need > field.size()),
                        "asterisks in an F or E field exactly when it cannot hold the value");
    if (stars) continue;
    // A lone point (Fw.0 of a magnitude below one half, one column short of
    // its "0") holds no digit to read back.
    if (field.find_first_of("0123456789") == std::string::npos) continue;
    double expected = decimal_value(r);
    if (minus) expected = -expected;
    numbers.push_back({f.kind, expected, 0, field});
    file += field;
    file += '\n';
  }
  for (auto& n : numbers)
    if (n.kind == 'I') file += n.field + "\n";
  if (numbers.empty()) return 0;
  // Reals first, then integers, in the order of the file above.
  std::vector<Written*> order;
  for (auto& n : numbers)
    if (n.kind != 'I') order.push_back(&n);
  for (auto& n : numbers)
    if (n.kind == 'I') order.push_back(&n);

  suite_fuzz::write_input("fields.txt", file);
  TextLayer io(dialect);
  try {
    io.open_existing(1, "fields.txt");
    for (Written* n : order) {
      if (n->kind == 'I') {
        std::int32_t got = 0;
        io.read_free(1, {got});
        suite_fuzz::require(got == n->expected_int, "an I field that reads back as another integer");
      } else {
        double got = 0;
        io.read_free(1, {got});
        const bool same = got == n->expected_real && std::signbit(got) == std::signbit(n->expected_real);
        if (!same) {
          std::fprintf(stderr, "field \"%s\": read %.17g, expected %.17g\n", n->field.c_str(), got,
                       n->expected_real);
          suite_fuzz::property_failed(
              "a field that does not read back as its value rounded as the field says");
        }
      }
    }
    io.close_unit(1);
  } catch (const TextError& e) {
    std::fprintf(stderr, "%s", io.error_report(e).c_str());
    suite_fuzz::property_failed("a written field that the free-form reader refuses");
  }
  return 0;
}
