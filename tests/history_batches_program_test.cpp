// eccpeaks, incpeaks and properfreq run with --memory budgets that force
// batches of rows (one row each, a few rows each), in a scratch directory,
// against the same program without the budget: the same status, standard
// output, standard error and files byte for byte, on a history with gaps,
// drop-outs, an object listed twice, a later record in the same epoch and
// records of objects not in the first epoch, and on faulty histories (the
// report at the same place). The temporary file leaves nothing behind;
// nor does a run killed in its batches; a directory that cannot hold it is
// refused; bad sizes are refused.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "program_runner.hpp"

namespace {

using suite_test::RunOptions;
using suite_test::RunResult;
using suite_test::ScratchDir;

void put(std::string& s, double v) {
  char buf[32];
  s.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// `objects` objects over `epochs` epochs on secular-like circles, with the
// history's irregular cases.
std::string irregular_history(int epochs = 160, int objects = 30) {
  std::vector<int> first;
  for (int o = 1; o < objects; ++o) first.push_back(o * 7 % 31);
  first.push_back(first[3]);  // listed twice: its later row takes its records
  std::string s = "  historia irregular\n  t n / obj a e i nodo argper anomed\n";
  for (int k = 0; k < epochs; ++k) {
    const double t = 2500.0 * k;
    std::vector<std::string> lines;
    for (int o : first) {
      if (&o == &first.back()) break;
      if (o == 5 && k >= epochs / 2) continue;            // drops out
      if (o == 9 && k % 11 < 2) continue;                 // gaps
      const int repeats = o == 2 && k % 13 == 0 ? 2 : 1;  // a later record in the same epoch
      for (int r = 0; r < repeats; ++r) {
        std::string l = std::to_string(o) + " 2.";
        l += std::to_string(o % 7);
        l += " ";
        put(l, 0.05 + 0.002 * o + 0.01 * std::sin(t / (30000.0 + 900.0 * o)) + 0.001 * r);
        l += " ";
        put(l, 2.0 + 0.1 * o + 0.3 * std::cos(t / (50000.0 + 700.0 * o)));
        l += " ";
        put(l, std::fmod(-t / (400.0 + 11.0 * o) + 40.0 * o, 360.0));
        l += " ";
        put(l, std::fmod(t / (150.0 + 5.0 * o), 360.0));
        l += " 12.5\n";
        lines.push_back(l);
      }
    }
    if (k % 5 == 1) lines.push_back("77 2.5 0.1 3.0 10.0 20.0 30.0\n");  // not in the first epoch
    if (k == 0) lines.clear();
    if (k == 0) {
      for (int o : first) lines.push_back(std::to_string(o) + " 2.6 0.06 2.1 15.0 25.0 0.0\n");
    }
    put(s, t);
    s += " " + std::to_string(lines.size()) + "\n";
    for (const std::string& l : lines) s += l;
  }
  return s;
}

struct Outcome {
  RunResult run;
  std::vector<std::string> names;
  std::vector<std::string> contents;
};

Outcome run_on(const std::string& tool, const std::string& history, const std::vector<std::string>& args,
               const std::vector<std::string>& environment = {}) {
  ScratchDir dir;
  dir.write("orbitas.sal", history);
  std::filesystem::create_directory(dir.path() / "tmp");
  RunOptions options;
  options.args = args;
  options.environment = environment;
  options.environment.push_back("TMPDIR=" + (dir.path() / "tmp").string());
  Outcome o;
  o.run = suite_test::run_tool_with(tool, dir, options);
  o.names = dir.list();
  for (const std::string& n : o.names)
    if (n != "tmp") o.contents.push_back(dir.read(n));
  // Nothing left of the temporary file.
  o.contents.push_back(std::to_string(std::distance(std::filesystem::directory_iterator(dir.path() / "tmp"),
                                                    std::filesystem::directory_iterator())));
  return o;
}

void expect_same(const Outcome& whole, const Outcome& batched, const std::string& what) {
  EXPECT_EQ(batched.run.status, whole.run.status) << what;
  EXPECT_EQ(batched.run.out, whole.run.out) << what;
  EXPECT_EQ(batched.run.err, whole.run.err) << what;
  EXPECT_EQ(batched.names, whole.names) << what;
  ASSERT_EQ(batched.contents.size(), whole.contents.size()) << what;
  for (std::size_t j = 0; j < whole.contents.size(); ++j)
    EXPECT_EQ(batched.contents[j], whole.contents[j])
        << what << ": " << (j < whole.names.size() ? whole.names[j] : "tmp");
}

// Budgets: far below any table (a row per batch), and a few rows per batch
// with two threads.
const std::vector<std::string> budgets = {"1K", "300K"};

TEST(HistoryBatches, LineSearchesWriteTheSameBytesInBatches) {
  const std::string history = irregular_history();
  for (const std::string tool : {"eccpeaks", "incpeaks"}) {
    const Outcome whole = run_on(tool, history, {}, {"OMP_NUM_THREADS=2"});
    ASSERT_EQ(whole.run.status, 0) << whole.run.err;
    EXPECT_NE(whole.run.err.find("se omitieron"), std::string::npos);
    EXPECT_NE(whole.contents[1].find("     1     1"), std::string::npos) << "no lines found";
    for (const std::string& budget : budgets)
      expect_same(whole, run_on(tool, history, {"--memory", budget}, {"OMP_NUM_THREADS=2"}),
                  tool + " " + budget);
    expect_same(whole, run_on(tool, history, {"--memory=1k"}), tool + " all threads");
  }
}

TEST(HistoryBatches, ProperfreqWritesTheSameBytesInBatches) {
  const std::string history = irregular_history(200, 14);
  const Outcome whole = run_on("properfreq", history, {"--threads", "2"});
  ASSERT_EQ(whole.run.status, 0) << whole.run.err;
  EXPECT_NE(whole.run.err.find("se omitieron"), std::string::npos);
  for (const std::string budget : {"1K", "450K"})
    expect_same(whole, run_on("properfreq", history, {"--threads", "2", "--memory", budget}),
                "properfreq " + budget);
}

TEST(HistoryBatches, FaultyHistoriesGiveTheSameReportInBatches) {
  const std::string good = irregular_history(40);
  const std::size_t last_epoch = good.rfind("97500 ");
  ASSERT_NE(last_epoch, std::string::npos);
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"a malformed number late in the file", good.substr(0, good.size() - 30) + "0.1x 3 4 5\n"},
      {"an end inside the last block", good.substr(0, good.size() - 200)},
      {"an epoch count beyond its records", good.substr(0, last_epoch) + "97500 40\n1 2 3 4 5 6 7\n"},
      {"the header alone", "  h1\n  h2\n"},
      {"an empty file", ""},
  };
  for (const auto& [what, text] : faults) {
    for (const std::string tool : {"eccpeaks", "properfreq"}) {
      const Outcome whole = run_on(tool, text, {});
      EXPECT_NE(whole.run.status, 0) << tool << ": " << what;
      expect_same(whole, run_on(tool, text, {"--memory", "1K"}), tool + ": " + what);
    }
  }
}

TEST(HistoryBatches, ADirectoryThatCannotHoldTheTemporaryFileIsRefused) {
  for (const std::string tool : {"eccpeaks", "properfreq"}) {
    ScratchDir dir;
    dir.write("orbitas.sal", irregular_history(20));
    RunOptions options;
    options.args = {"--memory", "1K"};
    options.environment = {"TMPDIR=" + (dir.path() / "missing").string()};
    const RunResult r = suite_test::run_tool_with(tool, dir, options);
    EXPECT_EQ(r.status, 1) << tool;
    EXPECT_NE(r.err.find(tool + ": cannot make a temporary file in " + (dir.path() / "missing").string() +
                         ": No such file or directory"),
              std::string::npos)
        << r.err;
  }
}

TEST(HistoryBatches, AKilledRunLeavesNoTemporaryFile) {
  // The file has no name from the moment it is made: killed in the middle
  // of its batches, the run leaves nothing in $TMPDIR.
  ScratchDir dir;
  dir.write("orbitas.sal", irregular_history(3000, 31));
  std::filesystem::create_directory(dir.path() / "tmp");
  RunOptions options;
  options.args = {"--memory", "1K"};
  options.environment = {"TMPDIR=" + (dir.path() / "tmp").string(), "OMP_NUM_THREADS=1"};
  options.signal = SIGKILL;
  options.signal_after_ms = 60;
  const RunResult r = suite_test::run_tool_with("properfreq", dir, options);
  EXPECT_EQ(r.status, 128 + SIGKILL) << "the run ended before it was killed";
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "tmp"));
}

TEST(HistoryBatches, SizesInEveryFormRunAsWithoutABudget) {
  const std::string history = irregular_history(60, 8);
  const Outcome whole = run_on("incpeaks", history, {});
  ASSERT_EQ(whole.run.status, 0);
  for (const std::string size : {"123456789", "64m", "8G", "1t", "2048K"})
    expect_same(whole, run_on("incpeaks", history, {"--memory", size}), size);
}

TEST(HistoryBatches, BadSizesAreRefused) {
  for (const std::string bad : {"0", "", "64MB", "-1", "1.5G", "M", "99999999999T", "64 M"}) {
    for (const std::string tool : {"eccpeaks", "incpeaks", "properfreq"}) {
      ScratchDir dir;
      const RunResult r = suite_test::run_tool_with_args(tool, dir, {"--memory", bad});
      EXPECT_EQ(r.status, 2) << tool << " '" << bad << "'";
      EXPECT_EQ(r.err, tool + ": bad value '" + bad + "' for --memory (a size such as 64M or 8G)\nTry '" +
                           tool + " --help' for more information.\n");
      EXPECT_EQ(dir.list(), std::vector<std::string>{}) << tool;
    }
  }
}

}  // namespace
