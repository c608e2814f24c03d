// What the free-form reading tests share: an input file open on unit 1 in a
// scratch directory, the variables of one read, values compared with NaN
// equal to itself, and the report an error gives.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "program_runner.hpp"
#include "text/text_layer.hpp"

namespace text_layer::free_read_support {

using suite_test::ScratchDir;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// What every variable holds before a read; a null value leaves it so.
constexpr double keep = -99;

inline const char* dialect_name(Dialect d) { return d == Dialect::compact ? "compact" : "wide"; }

// A layer of one dialect with `content` open on unit 1 as an existing file.
struct Input {
  Input(Dialect dialect, std::string_view content) : io(dialect) {
    dir.write("in.txt", content);
    path = (dir.path() / "in.txt").string();
    io.open_existing(1, path);
  }
  ScratchDir dir;
  TextLayer io;
  std::string path;
};

// The variables of one read_free call, by kind: 'i' integer, 'r' real.
struct Vars {
  explicit Vars(std::string_view kinds)
      : ints(kinds.size(), static_cast<std::int32_t>(keep)), reals(kinds.size(), keep) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      kind.push_back(kinds[k]);
      if (kinds[k] == 'i') {
        items.emplace_back(ints[k]);
      } else {
        items.emplace_back(reals[k]);
      }
    }
  }
  std::vector<double> values() const {
    std::vector<double> v;
    for (std::size_t k = 0; k < kind.size(); ++k) v.push_back(kind[k] == 'i' ? ints[k] : reals[k]);
    return v;
  }
  std::string kind;
  std::vector<std::int32_t> ints;
  std::vector<double> reals;
  std::vector<ReadItem> items;
};

// Equal values, with not-a-number equal to itself.
inline ::testing::AssertionResult same_values(const std::vector<double>& got, const std::vector<double>& want) {
  bool ok = got.size() == want.size();
  for (std::size_t k = 0; ok && k < got.size(); ++k)
    ok = (std::isnan(got[k]) && std::isnan(want[k])) || got[k] == want[k];
  if (ok) return ::testing::AssertionSuccess();
  auto show = [](const std::vector<double>& v) {
    std::string s;
    for (double x : v) s += " " + std::to_string(x);
    return s;
  };
  return ::testing::AssertionFailure() << "got" << show(got) << ", want" << show(want);
}

// The report of the error that `read` raises, or a note that none came.
inline std::string report_of(TextLayer& io, const std::function<void()>& read) {
  try {
    read();
  } catch (const TextError& e) {
    return io.error_report(e);
  }
  return "(no error)";
}

inline std::string replace_at(std::string text, const std::string& path) {
  for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + path.size()))
    text.replace(at, 1, path);
  return text;
}

inline std::string first_line(const std::string& report) { return report.substr(0, report.find('\n')); }

inline std::string second_line(const std::string& report) {
  auto a = report.find('\n');
  if (a == std::string::npos) return report;
  auto b = report.find('\n', a + 1);
  return report.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// The name of a parameterised case: its `name` field.
inline const auto case_name = [](const auto& info) { return std::string(info.param.name); };

}  // namespace text_layer::free_read_support
