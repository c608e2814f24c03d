// properfreq run as a program in a scratch directory: its two tables, reruns
// that append, the same bytes whatever the thread count, the line search's
// row rules, and the errors and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.hpp"
#include "proper/secular_model_history.hpp"

namespace {

using suite_test::run_tool;
using suite_test::run_tool_with_args;
using suite_test::RunResult;
using suite_test::ScratchDir;

std::string small_history(std::int32_t objects = 6, std::int32_t epochs = 400) {
  proper::ModelSettings ms;
  ms.seed = 5;
  ms.objects = objects;
  ms.epochs = epochs;
  ms.dt = 2500;
  return proper::make_model_history(ms).text;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t a = 0;
  while (a < text.size()) {
    const std::size_t b = text.find('\n', a);
    out.push_back(text.substr(a, b - a));
    a = b == std::string::npos ? text.size() : b + 1;
  }
  return out;
}

TEST(Properfreq, WritesOneLinePerObjectAndItsTermsAndAppendsOnRerun) {
  ScratchDir dir;
  dir.write("orbitas.sal", small_history());
  const RunResult r = run_tool("properfreq", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"orbitas.sal", "properfreq.det", "properfreq.sal"}));
  const std::string sal = dir.read("properfreq.sal"), det = dir.read("properfreq.det");
  const std::vector<std::string> rows = lines(sal);
  ASSERT_EQ(rows.size(), 2u + 6u);
  EXPECT_EQ(rows[0].rfind("# properfreq:", 0), 0u);
  EXPECT_EQ(rows[1].rfind("#     object  a_mean(AU)         e_p", 0), 0u);
  for (std::size_t j = 2; j < rows.size(); ++j) {
    EXPECT_EQ(rows[j].size(), 142u) << rows[j];
    EXPECT_EQ(std::stoi(rows[j].substr(0, 12)), static_cast<int>(j - 1));
  }
  const std::vector<std::string> terms = lines(det);
  ASSERT_GE(terms.size(), 2u + 6u * 6u);
  EXPECT_NE(det.find("  free\n"), std::string::npos);
  EXPECT_NE(det.find("    g6\n"), std::string::npos);
  EXPECT_NE(det.find("    s6\n"), std::string::npos);

  ASSERT_EQ(run_tool("properfreq", dir).status, 0);
  EXPECT_EQ(dir.read("properfreq.sal"), sal + sal);
  EXPECT_EQ(dir.read("properfreq.det"), det + det);
}

TEST(Properfreq, SameBytesWhateverTheThreadCount) {
  ScratchDir one, many;
  one.write("orbitas.sal", small_history(24, 300));
  many.write("orbitas.sal", small_history(24, 300));
  ASSERT_EQ(run_tool_with_args("properfreq", one, {"--threads", "1"}).status, 0);
  ASSERT_EQ(run_tool_with_args("properfreq", many, {"--threads=5"}).status, 0);
  EXPECT_EQ(one.read("properfreq.sal"), many.read("properfreq.sal"));
  EXPECT_EQ(one.read("properfreq.det"), many.read("properfreq.det"));
}

TEST(Properfreq, SkipsAndCountsRecordsOfObjectsNotInTheFirstEpoch) {
  // The same history with an intruder (object 99) in every later epoch.
  const std::string plain = small_history(2, 200);
  std::string intruded;
  int epoch = 0;
  for (const std::string& line : lines(plain)) {
    const bool epoch_record = line.find(' ') != std::string::npos &&
                              line.find(' ', line.find(' ') + 1) == std::string::npos && line[0] != 'l' &&
                              line[0] != 't';
    if (epoch_record && epoch++ > 0) {
      intruded += line.substr(0, line.find(' ')) + " 3\n99 2.5 0.1 5 10 20 30\n";
      continue;
    }
    intruded += line + "\n";
  }
  ScratchDir a, b;
  a.write("orbitas.sal", plain);
  b.write("orbitas.sal", intruded);
  ASSERT_EQ(run_tool("properfreq", a).status, 0);
  const RunResult r = run_tool("properfreq", b);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "properfreq: se omitieron 199 registros de objetos que no estan en la primera epoca\n");
  EXPECT_EQ(a.read("properfreq.sal"), b.read("properfreq.sal"));
  EXPECT_EQ(a.read("properfreq.det"), b.read("properfreq.det"));
}

TEST(Properfreq, NamesTermsAfterAFrequencyTableOfTheUsers) {
  ScratchDir dir;
  dir.write("orbitas.sal", small_history(2, 400));
  dir.write("planets.txt", "# test\ngJup 4.257\ngSat 28.245\nsSat -26.348\nsMars -17.755 0\n");
  const RunResult r = run_tool_with_args("properfreq", dir, {"--frequencies", "planets.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string det = dir.read("properfreq.det");
  EXPECT_EQ(det.find(" g6\n"), std::string::npos);
  EXPECT_NE(det.find(" sSat\n"), std::string::npos);
}

TEST(Properfreq, RefusesAFrequencyTableAtItsFirstValueThatIsNotAFiniteNumber) {
  for (const char* value : {"nan", "-NaN", "inf", "1e400"}) {
    ScratchDir dir;
    dir.write("orbitas.sal", small_history(2, 40));
    dir.write("planets.txt", std::string("g5 4.257\ng6 ") + value + "\ns6 nan\n");
    const RunResult r = run_tool_with_args("properfreq", dir, {"--frequencies", "planets.txt"});
    EXPECT_EQ(r.status, 1) << value;
    EXPECT_EQ(r.err,
              "properfreq: frequency table planets.txt, line 2: a frequency in arcsec/yr expected after g6\n")
        << value;
    EXPECT_FALSE(dir.exists("properfreq.sal")) << value;
  }
}

// 4100 objects in the first epoch, then 400 000 epochs without records
// (3.5 MB of history), under a limit of 128 MB of address space: the marks
// of the epochs with a record are runs, not a bit per object and epoch
// (205 MB).
TEST(Properfreq, EmptyEpochsRunWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space";
#endif
  std::string history = "h\nh\n0 4100\n";
  for (int j = 1; j <= 4100; ++j) history += std::to_string(j) + " 6*0.5\n";
  for (int k = 1; k <= 400000; ++k) history += std::to_string(k) + " 0\n";
  ScratchDir dir;
  dir.write("orbitas.sal", history);
  suite_test::RunOptions options;
  options.memory_limit = 128L << 20;
  options.environment = {"OMP_NUM_THREADS=1"};
  const RunResult r = suite_test::run_tool_with("properfreq", dir, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines(dir.read("properfreq.sal")).size(), 2u + 4100u);
}

struct ErrorCase {
  const char* name;
  const char* history;  // nullptr: no orbitas.sal at all
  std::vector<std::string> args;
  int status;
  const char* err;  // beginning of standard error
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class Errors : public ::testing::TestWithParam<ErrorCase> {};

// A failed run reports, fails, and leaves what earlier runs wrote as it was.
TEST_P(Errors, ReportFailAndKeepEarlierOutput) {
  const ErrorCase& c = GetParam();
  ScratchDir dir;
  if (c.history != nullptr) dir.write("orbitas.sal", c.history);
  dir.write("properfreq.sal", "earlier run\n");
  const RunResult r = run_tool_with_args("properfreq", dir, c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  EXPECT_EQ(dir.read("properfreq.sal"), "earlier run\n");
  EXPECT_FALSE(dir.exists("properfreq.det"));
}

INSTANTIATE_TEST_SUITE_P(
    Properfreq, Errors,
    ::testing::Values(
        ErrorCase{"missing_history",
                  nullptr,
                  {},
                  2,
                  "At read_text_line in properfreq (unit = 1, file = 'orbitas.sal', line 1)\nRun-time error: "
                  "End of file"},
        ErrorCase{"no_epoch", "h\nh\n", {}, 2, "At read_free in properfreq (unit = 1, file = 'orbitas.sal'"},
        ErrorCase{"bad_number",
                  "h\nh\n0 2\n1 2.5 0.1 5 10 20 30\n5 2.5 x 5 10 20 30\n",
                  {},
                  2,
                  "At read_free in properfreq (unit = 1, file = 'orbitas.sal', line 5)\nRun-time error: Bad "
                  "real number"},
        ErrorCase{
            "end_inside_block", "h\nh\n0 2\n1 2.5 0.1 5 10 20 30\n", {}, 2, "At read_free in properfreq"},
        ErrorCase{"missing_table",
                  "h\nh\n0 0\n",
                  {"--frequencies", "none.txt"},
                  1,
                  "properfreq: cannot read the frequency table none.txt"},
        ErrorCase{"bad_table",
                  "h\nh\n0 0\n",
                  {"--frequencies", "orbitas.sal"},
                  1,
                  "properfreq: frequency table orbitas.sal, line 1: a name starting with g or s expected"},
        ErrorCase{"table_directory",
                  "h\nh\n0 0\n",
                  {"--frequencies", "."},
                  1,
                  "properfreq: cannot read the frequency table .: a directory"},
        // Read line by line: refused at its first 4096 bytes, not read whole.
        ErrorCase{"table_without_line_ends",
                  "h\nh\n0 0\n",
                  {"--frequencies", "/dev/zero"},
                  1,
                  "properfreq: frequency table /dev/zero, line 1: longer than 4096 characters"},
        ErrorCase{
            "bad_threads", "h\nh\n0 0\n", {"--threads", "0"}, 2, "properfreq: bad value '0' for --threads"},
        ErrorCase{"unknown_option", "h\nh\n0 0\n", {"--fast"}, 2, "properfreq: unknown option '--fast'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Properfreq, EpochsWithoutObjectsGiveHeadersOnly) {
  ScratchDir dir;
  dir.write("orbitas.sal", "h\nh\n0 0\n1000 0\n");
  const RunResult r = run_tool("properfreq", dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines(dir.read("properfreq.sal")).size(), 2u);
  EXPECT_EQ(lines(dir.read("properfreq.det")).size(), 2u);
}

TEST(Properfreq, TimesThatDoNotIncreaseGiveNoTerms) {
  // The same object over 40 epochs whose times go back, stand still or are
  // not a number: no fit, the no-free flags of both signals.
  for (const char* kind : {"back", "still", "nan"}) {
    std::string text = "h\nh\n";
    for (int k = 0; k < 40; ++k) {
      const std::string t = std::string(kind) == "back" ? std::to_string(-1000 * k)
                            : std::string(kind) == "still"
                                ? std::string("5")
                                : (k == 20 ? std::string("NaN") : std::to_string(1000 * k));
      text += t + " 1\n1 2.5 " + std::to_string(0.1 + 0.01 * (k % 7)) + " 5 " + std::to_string(10 * k) +
              " 20 0\n";
    }
    ScratchDir dir;
    dir.write("orbitas.sal", text);
    ASSERT_EQ(run_tool("properfreq", dir).status, 0) << kind;
    const std::vector<std::string> rows = lines(dir.read("properfreq.sal"));
    ASSERT_EQ(rows.size(), 3u) << kind;
    EXPECT_EQ(rows[2].substr(rows[2].size() - 16), "   0      0  136") << kind;
  }
}

TEST(Properfreq, ShortSeriesGetNoTermsAndTheNoFreeFlags) {
  ScratchDir dir;
  dir.write("orbitas.sal", "h\nh\n0 1\n7 2.5 0.1 5 10 20 30\n1000 1\n7 2.5 0.1 5 10 20 31\n");
  ASSERT_EQ(run_tool("properfreq", dir).status, 0);
  const std::vector<std::string> rows = lines(dir.read("properfreq.sal"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(
      rows[2],
      "           7    2.500000         NaN         NaN            NaN            NaN         NaN         NaN"
      "         NaN         NaN   0      0  136");
}

}  // namespace
