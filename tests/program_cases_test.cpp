// The programs run on the cases under fixtures/<library>/<tool>/<case>, one
// layout for all: the input files of a case (and any earlier output file, to
// which a run appends) are copied into a fresh directory, the program runs
// there without arguments or console input, and
// everything it leaves is compared whole with the case's expected/ folder:
// status ("0" or "fail"), standard output and error, the names left in the
// directory and the bytes of every output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "program_runner.hpp"

namespace fs = std::filesystem;
using suite_test::read_file;

namespace {

struct ProgramCase {
  std::string tool;
  std::string name;
  fs::path dir;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.tool << "/" << c.name; }

std::vector<ProgramCase> cases() {
  struct Group {
    const char* library;
    std::vector<const char*> tools;
  };
  const Group groups[] = {{"secular", {"driftcurve", "pullslope", "levelgrid"}},
                          {"spectral", {"eccpeaks", "incpeaks"}}};
  std::vector<ProgramCase> found;
  for (const Group& group : groups)
    for (const char* tool : group.tools) {
      const fs::path root = fs::path(SUITE_FIXTURE_DIR) / group.library;
      std::vector<fs::path> dirs;
      for (const auto& entry : fs::directory_iterator(root / tool))
        if (fs::is_directory(entry.path() / "expected")) dirs.push_back(entry.path());
      std::sort(dirs.begin(), dirs.end());
      for (const auto& d : dirs) found.push_back({tool, d.filename().string(), d});
    }
  return found;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

class ProgramCases : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramCases, LeaveExactlyTheExpectedFiles) {
  const ProgramCase& c = GetParam();
  suite_test::ScratchDir work;
  for (const auto& entry : fs::directory_iterator(c.dir))
    if (entry.is_regular_file()) work.write(entry.path().filename().string(), read_file(entry.path()));

  const suite_test::RunResult run = suite_test::run_tool(c.tool, work);

  const fs::path expected = c.dir / "expected";
  if (trimmed(read_file(expected / "status")) == "0")
    EXPECT_EQ(run.status, 0) << run.err;
  else
    EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, read_file(expected / "stdout"));
  EXPECT_EQ(run.err, read_file(expected / "stderr"));

  std::string left;
  for (const auto& name : work.list()) left += name + "\n";
  EXPECT_EQ(left, read_file(expected / "workdir.lst"));
  for (const auto& entry : fs::directory_iterator(expected)) {
    const std::string name = entry.path().filename().string();
    if (name == "status" || name == "stdout" || name == "stderr" || name == "workdir.lst") continue;
    ASSERT_TRUE(work.exists(name)) << name;
    EXPECT_TRUE(work.read(name) == read_file(entry.path())) << name << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProgramCases, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) {
                           return info.param.tool + "_" + info.param.name;
                         });

}  // namespace
