#include "properfreq_tables.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace proper {

namespace {

constexpr int table_unit = 2;
constexpr int terms_unit = 3;

// A header line as it stands, starting in the first column.
void write_line(text_layer::TextLayer& io, int unit, std::string_view text) {
  io.write_fields(unit, text_layer::FieldFormat::parse("(A" + std::to_string(text.size()) + ")"), {text});
}

// The column labels of a table, each right-aligned over its field, the
// first column's first character replaced by '#'.
std::string column_labels(std::initializer_list<std::pair<std::string_view, std::size_t>> columns) {
  std::string line;
  for (const auto& [label, width] : columns) {
    line.append(width > label.size() ? width - label.size() : 1, ' ');
    line.append(label);
  }
  line[0] = '#';
  return line;
}

std::size_t longest_label(const FundamentalTable& t) {
  std::size_t n = 4;  // "free"
  for (const auto* list : {&t.g, &t.s})
    for (const auto& f : *list) n = std::max(n, f.name.size());
  return 3 * n + 2;  // a + b - c
}

}  // namespace

void open_properfreq_tables(text_layer::TextLayer& io, const FundamentalTable& table) {
  io.open_append(table_unit, "properfreq.sal");
  const std::size_t label_width = longest_label(table) + 1;
  write_line(io, table_unit,
             "# properfreq: free terms of z = e exp(i varpi) and zeta = i exp(i Omega), i in degrees");
  write_line(io, table_unit,
             column_labels({{"object", 12},
                            {"a_mean(AU)", 12},
                            {"e_p", 12},
                            {"i_p(deg)", 12},
                            {"g(\"/yr)", 15},
                            {"s(\"/yr)", 15},
                            {"sigma_e", 12},
                            {"sigma_i", 12},
                            {"sigma_g", 12},
                            {"sigma_s", 12},
                            {"n_z", 4},
                            {"n_zeta", 7},
                            {"flag", 5}}));
  io.open_append(terms_unit, "properfreq.det");
  write_line(
      io, terms_unit,
      "# properfreq: terms of z = e exp(i varpi) and zeta = i exp(i Omega) per object, strongest first");
  write_line(io, terms_unit,
             column_labels({{"object", 12},
                            {"signal", 7},
                            {"term", 5},
                            {"f(\"/yr)", 14},
                            {"f(cycles/yr)", 18},
                            {"amplitude", 18},
                            {"phase(deg)", 12},
                            {"sigma_f(\"/yr)", 16},
                            {"sigma_amp", 12},
                            {"name", label_width}}));
}

void write_properfreq_rows(text_layer::TextLayer& io, const std::vector<ProperElements>& results,
                           const FundamentalTable& table) {
  using text_layer::FieldFormat;
  const std::size_t label_width = longest_label(table) + 1;
  static const FieldFormat row =
      FieldFormat::parse("(I12,F12.6,F12.8,F12.6,F15.6,F15.6,E12.4,E12.4,E12.4,E12.4,I4,I7,I5)");
  const FieldFormat term = FieldFormat::parse("(I12,A7,I5,F14.6,E18.10,E18.10,F12.6,E16.4,E12.4,A" +
                                              std::to_string(label_width) + ")");
  for (const ProperElements& p : results) {
    io.write_fields(table_unit, row,
                    {p.object, p.mean_a, p.e_p, p.i_p, p.g, p.s, p.sigma_e, p.sigma_i, p.sigma_g, p.sigma_s,
                     static_cast<std::int32_t>(p.z.terms.size()),
                     static_cast<std::int32_t>(p.zeta.terms.size()), p.flag});
    for (const auto& [signal, label] : {std::pair{&p.z, "z"}, std::pair{&p.zeta, "zeta"}}) {
      std::int32_t number = 0;
      for (const FoundTerm& t : signal->terms) {
        io.write_fields(terms_unit, term,
                        {p.object, label, ++number, t.arcsec, t.cycles, t.amplitude, t.phase, t.sigma_arcsec,
                         t.sigma_amplitude, std::string_view(t.label)});
      }
    }
  }
}

void close_properfreq_tables(text_layer::TextLayer& io) {
  io.close_unit(terms_unit);
  io.close_unit(table_unit);
}

void write_properfreq_tables(text_layer::TextLayer& io, const std::vector<ProperElements>& results,
                             const FundamentalTable& table) {
  open_properfreq_tables(io, table);
  write_properfreq_rows(io, results, table);
  close_properfreq_tables(io);
}

}  // namespace proper
