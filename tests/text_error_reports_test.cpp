// The error reports as whole texts: the compact report's state words and
// format, and the wide report.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "text/field_format.hpp"

#include "free_read_support.hpp"

namespace text_layer {
namespace {

using namespace free_read_support;
using suite_test::ScratchDir;

// ---- the compact report's state words and format ------------------------------------

// A run's steps before its error, with the report expected ("@" is the input
// file's path).
struct StateCase {
  const char* name;
  std::function<void(TextLayer&, const std::string& input, const std::string& output)> steps;
  const char* report;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class CompactState : public ::testing::TestWithParam<StateCase> {};

TEST_P(CompactState, WholeReport) {
  const StateCase& c = GetParam();
  ScratchDir dir;
  dir.write("in.txt", "7 head\n1 2\nx\n");
  const std::string input = (dir.path() / "in.txt").string();
  const std::string output = (dir.path() / "out.txt").string();
  TextLayer io(Dialect::compact);
  EXPECT_EQ(report_of(io, [&] { c.steps(io, input, output); }), replace_at(c.report, input));
}

const FieldFormat int_format = FieldFormat::parse("(I6)");

INSTANTIATE_TEST_SUITE_P(
    Tracking, CompactState,
    ::testing::Values(StateCase{"FirstOpen",
                                [](TextLayer& io, const std::string&, const std::string&) {
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "lately writing direct unformatted external IO\n"},
                      StateCase{"OpenAfterFreeWrite",
                                [](TextLayer& io, const std::string&, const std::string& out) {
                                  io.open_append(2, out);
                                  io.write_free(2, {"x"});
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "last format: list io\n"
                                "lately writing direct formatted external IO\n"},
                      StateCase{"OpenAfterCompletedFieldWrite",
                                [](TextLayer& io, const std::string&, const std::string& out) {
                                  io.open_append(2, out);
                                  io.write_free(2, {"x"});
                                  io.write_fields(2, int_format, {42});
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "lately writing sequential formatted external IO\n"},
                      StateCase{"OpenAfterFreeRead",
                                [](TextLayer& io, const std::string& in, const std::string&) {
                                  io.open_existing(1, in);
                                  std::int32_t a = 0;
                                  io.read_free(1, {a});
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "last format: list io\n"
                                "lately reading direct formatted external IO\n"},
                      StateCase{"OpenAfterCompletedHeaderRead",
                                [](TextLayer& io, const std::string& in, const std::string&) {
                                  io.open_existing(1, in);
                                  io.read_text_line(1);
                                  io.open_existing(3, "no-such-input.ent");
                                },
                                "open: No such file or directory\n"
                                "apparent state: unit 3 named no-such-input.ent\n"
                                "lately reading sequential formatted external IO\n"},
                      StateCase{"FreeReadAfterHeaderRead",
                                [](TextLayer& io, const std::string& in, const std::string&) {
                                  io.open_existing(1, in);
                                  io.read_text_line(1);
                                  std::int32_t a = 0, b = 0;
                                  io.read_free(1, {a, b});
                                  io.read_free(1, {a});
                                },
                                "invalid number: incomprehensible list input\n"
                                "apparent state: unit 1 named @\n"
                                "last format: list io\n"
                                "lately reading sequential formatted external IO\n"},
                      StateCase{"FreeReadAfterFieldWrite",
                                [](TextLayer& io, const std::string& in, const std::string& out) {
                                  io.open_existing(1, in);
                                  io.open_append(2, out);
                                  io.write_fields(2, int_format, {42});
                                  std::int32_t a = 0, b = 0;
                                  io.read_free(1, {a, b});
                                },
                                "invalid number: incomprehensible list input\n"
                                "apparent state: unit 1 named @\n"
                                "last format: list io\n"
                                "lately reading sequential formatted external IO\n"},
                      StateCase{"OpenAfterReadThenWrite",
                                [](TextLayer& io, const std::string& in, const std::string& out) {
                                  io.open_existing(1, in);
                                  io.read_text_line(1);
                                  io.open_append(2, out);
                                  io.write_free(2, {1.5});
                                  io.open_default(4, "/");
                                },
                                "open: Is a directory\n"
                                "apparent state: unit 4 named /\n"
                                "last format: list io\n"
                                "lately writing sequential formatted external IO\n"}),
    case_name);

// ---- the wide report ------------------------------------------------------------------

TEST(WideReport, WholeReports) {
  {
    Input in(Dialect::wide, "1 2\n3 x\n");
    in.io.set_program_name("eccpeaks");
    std::int32_t a = 0, b = 0;
    in.io.read_free(1, {a, b});
    EXPECT_EQ(report_of(in.io,
                        [&] {
                          in.io.read_free(1, {a, b});
                        }),
              replace_at("At read_free in eccpeaks (unit = 1, file = '@', line 2)\n"
                         "Run-time error: Bad integer for item 2 in list input\n",
                         in.path));
  }
  {
    Input in(Dialect::wide, "head\n");
    in.io.set_program_name("incpeaks");
    in.io.read_text_line(1);
    EXPECT_EQ(report_of(in.io, [&] { in.io.read_text_line(1); }),
              replace_at("At read_text_line in incpeaks (unit = 1, file = '@', line 2)\n"
                         "Run-time error: End of file\n",
                         in.path));
  }
  {
    TextLayer io(Dialect::wide);
    io.set_program_name("eccpeaks");
    EXPECT_EQ(report_of(io, [&] { io.open_default(1, "/"); }),
              "At open_default in eccpeaks (unit = 1, file = '/')\n"
              "Run-time error: '/' is a directory\n");
  }
}

TEST(WideReport, EndOfFileAfterLastLineWithoutLineEnd) {
  Input in(Dialect::wide, "1.5 2.5");
  double a = 0, b = 0;
  in.io.read_free(1, {a, b});
  EXPECT_EQ(second_line(report_of(in.io, [&] { in.io.read_free(1, {a}); })), "Run-time error: End of file");
}

}  // namespace
}  // namespace text_layer
