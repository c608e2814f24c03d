// trackcopy run as a researcher runs it: an object number on the console,
// orbitas.sal in the working directory, the object's track file left behind.
// Expected records are written out field by field from the record format
// "(F14.3,F12.6,F9.6,4F7.2,I5,2F11.7,2F12.6)".
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "program_runner.hpp"

namespace {

using suite_test::RunResult;
using suite_test::ScratchDir;

const std::string labels =
    "        t          a          e       i    nodo  argper anomed   obj     k         h            q       "
    "   p";
// One blank, then the 170-character header text.
const std::string header = " " + labels + std::string(62, ' ') + "\n";

const std::string console =
    " Este programa lee los archivos orbitas.sal\n"
    " y genera elementos t a e i nod w M N k h q p\n"
    "\n"
    " Ingrese el numero de objeto\n";

// History object lines and the columns 15 to 114 that they give.
//   a=2.5 e=0.1 i=10 node=0 argper=0 M=45: k=e, h=0, q=i, p=0
const std::string line1 = "7 2.5 0.1 10.0 0.0 0.0 45.0\n";
const std::string rec1 =
    "    2.500000"
    " 0.100000"
    "  10.00"
    "   0.00"
    "   0.00"
    "  45.00"
    "    7"
    "  0.1000000"
    "  0.0000000"
    "   10.000000"
    "    0.000000\n";
//   node=90: k and q round to zero, h=e, p=i
const std::string line2 = "7 2.5 0.2 5.0 90.0 0.0 90.5\n";
const std::string rec2 =
    "    2.500000"
    " 0.200000"
    "   5.00"
    "  90.00"
    "   0.00"
    "  90.50"
    "    7"
    "  0.0000000"
    "  0.2000000"
    "    0.000000"
    "    5.000000\n";
//   node+argper=270: k is a tiny negative that rounds to zero and loses its
//   sign, h=-e; node=180: q=-i, p rounds to zero
const std::string line3 = "7 2.5 0.05 2.0 180.0 90.0 180.0\n";
const std::string rec3 =
    "    2.500000"
    " 0.050000"
    "   2.00"
    " 180.00"
    "  90.00"
    " 180.00"
    "    7"
    "  0.0000000"
    " -0.0500000"
    "   -2.000000"
    "    0.000000\n";
//   node=350, argper=20: the perihelion at 370 degrees, k=e cos 10, h=e sin 10;
//   q=i cos 350, p=i sin 350
const std::string line4 = "7 2.5 0.1 10.0 350.0 20.0 359.99\n";
const std::string rec4 =
    "    2.500000"
    " 0.100000"
    "  10.00"
    " 350.00"
    "  20.00"
    " 359.99"
    "    7"
    "  0.0984808"
    "  0.0173648"
    "    9.848078"
    "   -1.736482\n";
// Other objects.
const std::string line_3 = "3 1.0 0.0 0.0 0.0 0.0 0.0\n";
const std::string line_9 = "9 5.2 0.048 1.3 100.5 273.9 20.0\n";
const std::string line_0 = "0 1.5 0.0 0.0 0.0 0.0 0.0\n";
const std::string rec_0 =
    "    1.500000"
    " 0.000000"
    "   0.00"
    "   0.00"
    "   0.00"
    "   0.00"
    "    0"
    "  0.0000000"
    "  0.0000000"
    "    0.000000"
    "    0.000000\n";

// Epoch times in the F14.3 field.
const std::string t0 = "         0.000";
const std::string t1 = "       365.250";
const std::string t2 = "       730.500";
const std::string t3 = "      1095.750";

const std::string headers =
    " Integracion de prueba, 3 objetos\n"
    "     t      n    /  obj  a  e  i  nodo  argper  anomed\n";

// Object 7 in four epochs, missing from the fifth and back in the sixth,
// followed by a line that is no number: the scan never gets there.
const std::string history = headers + "0.0 3\n" + line_3 + line1 + line_9 + "365.25 2\n" + line_9 + line2 +
                            "730.5 2\n" + line3 + line_3 + "1095.75 1\n" + line4 + "1461.0 2\n" + line_3 +
                            line_9 + "1826.25 1\n" + line1 + "not a number\n";
const std::string copied = header + t0 + rec1 + t1 + rec2 + t2 + rec3 + t3 + rec4;

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string without_last_line_end(std::string text) {
  text.pop_back();
  return text;
}

const std::string list_in_report =
    "list in: end of file\n"
    "apparent state: unit 1 named orbitas.sal\n"
    "last format: list io\n"
    "lately reading sequential formatted external IO\n";

std::string history_report(const std::string& error_line) {
  return error_line + "\napparent state: unit 1 named orbitas.sal\n" +
         "last format: list io\n"
         "lately reading sequential formatted external IO\n";
}

// ---- runs on a history --------------------------------------------------------------

struct RunCase {
  const char* name;
  std::optional<std::string> history;       // nullopt: no orbitas.sal in the directory
  std::string answer;                       // the console input
  const char* track;                        // the track file's name
  std::optional<std::string> track_before;  // its content before the run, if any
  std::string track_after;                  // its whole content after the run
  int status;
  std::string err;  // whole standard error
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class Trackcopy : public ::testing::TestWithParam<RunCase> {};

TEST_P(Trackcopy, WholeOutput) {
  const RunCase& c = GetParam();
  ScratchDir dir;
  if (c.history) dir.write("orbitas.sal", *c.history);
  if (c.track_before) dir.write(c.track, *c.track_before);
  const RunResult r = suite_test::run_tool("trackcopy", dir, c.answer);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(r.err, c.err);
  ASSERT_TRUE(dir.exists(c.track));
  EXPECT_EQ(dir.read(c.track), c.track_after);
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"orbitas.sal", c.track}));
  // The history is only read: a missing one is left behind empty.
  EXPECT_EQ(dir.read("orbitas.sal"), c.history.value_or(""));
}

auto case_name = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(
    Copies, Trackcopy,
    ::testing::Values(
        RunCase{"CopiesUntilTheObjectDropsOut", history, "7\n", "trk0007.dat", {}, copied, 0, ""},
        RunCase{"ObjectOnlyInTheFirstEpoch",
                history,
                "3\n",
                "trk0003.dat",
                {},
                header + t0 +
                    "    1.000000"
                    " 0.000000"
                    "   0.00"
                    "   0.00"
                    "   0.00"
                    "   0.00"
                    "    3"
                    "  0.0000000"
                    "  0.0000000"
                    "    0.000000"
                    "    0.000000\n",
                0,
                ""},
        RunCase{"ObjectNotInTheFirstEpoch", history, "5\n", "trk0005.dat", {}, header, 0, ""},
        RunCase{"CrLfLineEnds", with_crlf(history), "7\r\n", "trk0007.dat", {}, copied, 0, ""},
        RunCase{"AnswerWithTrailingLetters", history, "7x\n", "trk0007.dat", {}, copied, 0, ""},
        RunCase{"AnswerWithTrailingWords", history, "  7 abc 12\n", "trk0007.dat", {}, copied, 0, ""},
        RunCase{"AnswerWithoutLineEnd", history, "7", "trk0007.dat", {}, copied, 0, ""},
        RunCase{"SplitRecordsExtraColumnsAndNumberForms",
                headers + "0.0\n3\n" + line_3.substr(0, line_3.size() - 1) + " extra columns 1 2 3\n" +
                    "7 2.5\n  0.1 10.0\n0.0\n\n0.0 45.0\n" +
                    "9 5.2 0.048 1.3 100.5 273.9 20.0 0.1 0.2 0.3\n" + "365.25 2 trailing words\n" +
                    "7 0.25D+01 2.0d-1 5 +90. 0 9.05E1 1.0 2.0 3.0\n" + line_9,
                "7\n",
                "trk0007.dat",
                {},
                header + t0 + rec1 + t1 + rec2,
                0,
                ""},
        // A null value or a slash keeps what the record held from the one
        // before: here e and M of the first epoch's record.
        RunCase{"NullValuesKeepThePreviousRecordsValues",
                headers + "0.0 1\n" + line1 + "365.25 1\n7 2.5,,10.0 0.0 0.0 /\n",
                "7\n",
                "trk0007.dat",
                {},
                header + t0 + rec1 + t1 + rec1,
                0,
                ""},
        RunCase{"LastLineWithoutLineEnd",
                without_last_line_end(headers + "0.0 2\n" + line_3 + line1),
                "7\n",
                "trk0007.dat",
                {},
                header + t0 + rec1,
                0,
                ""},
        RunCase{"ObjectListedTwice",
                headers + "0.0 3\n" + line1 + line_3 + line2 + "365.25 1\n" + line4,
                "7\n",
                "trk0007.dat",
                {},
                header + t0 + rec1 + t0 + rec2 + t1 + rec4,
                0,
                ""},
        RunCase{"EmptyBlockEndsTheCopy",
                headers + "0.0 1\n" + line1 + "365.25 0\n730.5 1\n" + line3,
                "7\n",
                "trk0007.dat",
                {},
                header + t0 + rec1,
                0,
                ""},
        RunCase{"NegativeCountIsABlockWithoutRecords",
                headers + "0.0 1\n" + line1 + "365.25 -2\n730.5 1\n" + line3 + "1095.75 0\n",
                "7\n",
                "trk0007.dat",
                {},
                header + t0 + rec1 + t2 + rec3,
                0,
                ""},
        RunCase{"ObjectZero",
                headers + "0.0 2\n" + line_3 + line_0 + "365.25 1\n" + line_3,
                "0\n",
                "trk0000.dat",
                {},
                header + t0 + rec_0,
                0,
                ""},
        RunCase{"EndOfFileBetweenTheEpochValues",
                headers + "0.0 1\n" + line1 + "365.25\n",
                "7\n",
                "trk0007.dat",
                {},
                header + t0 + rec1,
                0,
                ""},
        RunCase{"EndOfFileAfterAnEpochTimeWithoutLineEnd",
                headers + "0.0 1\n" + line1 + "365.25",
                "7\n",
                "trk0007.dat",
                {},
                header + t0 + rec1,
                0,
                ""},
        RunCase{"HeaderLinesOnly", headers, "7\n", "trk0007.dat", {}, header, 0, ""},
        RunCase{"HeaderLinesOnlyLastWithoutLineEnd",
                without_last_line_end(headers),
                "7\n",
                "trk0007.dat",
                {},
                header,
                0,
                ""},
        RunCase{"TimesAtTheFieldsLimit",
                headers + "9999999999.999 1\n" + line1 + "1.0E10 1\n" + line1 + "-999999999.999 1\n" + line1,
                "7\n",
                "trk0007.dat",
                {},
                header + "9999999999.999" + rec1 + "**************" + rec1 + "-999999999.999" + rec1,
                0,
                ""},
        RunCase{"AppendsToAnEarlierCopy", headers + "0.0 1\n" + line1, "7\n", "trk0007.dat",
                header + t0 + rec1, header + t0 + rec1 + header + t0 + rec1, 0, ""},
        RunCase{"EarlierCopyWithoutLastLineEnd", headers + "0.0 1\n" + line1, "7\n", "trk0007.dat",
                std::string("old record"), "old record" + header + t0 + rec1, 0, ""}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Failures, Trackcopy,
    ::testing::Values(RunCase{"EndOfFileBeforeTheLastRecordOfABlock",
                              headers + "0.0 3\n" + line1 + line_3,
                              "7\n",
                              "trk0007.dat",
                              {},
                              header + t0 + rec1,
                              1,
                              list_in_report},
                      RunCase{"EndOfFileInsideAnObjectRecord",
                              headers + "0.0 1\n7 2.5 0.1 10.0\n",
                              "7\n",
                              "trk0007.dat",
                              {},
                              header,
                              1,
                              list_in_report},
                      RunCase{"EndOfFileAfterALastLineWithoutLineEnd",
                              without_last_line_end(headers + "0.0 2\n" + line1),
                              "7\n",
                              "trk0007.dat",
                              {},
                              header + t0 + rec1,
                              1,
                              "read start: end of file\n"
                              "apparent state: unit 1 named orbitas.sal\n"
                              "last format: list io\n"
                              "lately reading sequential formatted external IO\n"},
                      RunCase{"MalformedNumber",
                              headers + "0.0 2\n" + line1 + "3 1.0 abc 0 0 0 0\n",
                              "7\n",
                              "trk0007.dat",
                              {},
                              header + t0 + rec1,
                              1,
                              history_report("invalid number: incomprehensible list input")},
                      RunCase{"MalformedEpochTime",
                              headers + "0.0 1\n" + line1 + "x 1\n" + line2,
                              "7\n",
                              "trk0007.dat",
                              {},
                              header + t0 + rec1,
                              1,
                              history_report("invalid number: incomprehensible list input")},
                      RunCase{"StrayCharacterAfterANumber",
                              headers + "0.0 1\n7 2.5 0.1x 10.0 0.0 0.0 45.0\n",
                              "7\n",
                              "trk0007.dat",
                              {},
                              header,
                              1,
                              history_report("invalid number: incomprehensible list input")},
                      RunCase{"PointInTheObjectNumber",
                              headers + "0.0 1\n7.0 2.5 0.1 10.0 0.0 0.0 45.0\n",
                              "7\n",
                              "trk0007.dat",
                              {},
                              header,
                              1,
                              history_report("invalid integer: read unexpected character")},
                      RunCase{"ExponentWithoutDigits",
                              headers + "0.0 1\n7 2.5e 0.1 10.0 0.0 0.0 45.0\n",
                              "7\n",
                              "trk0007.dat",
                              {},
                              header,
                              1,
                              history_report("exponent field: incomprehensible list input")},
                      RunCase{"ObjectCountBeyond32Bits",
                              headers + "0.0 4294967297\n" + line1,
                              "7\n",
                              "trk0007.dat",
                              {},
                              header,
                              1,
                              history_report("integer overflow: value outside the 32-bit integer range")},
                      RunCase{"MissingHistory",
                              std::nullopt,
                              "7\n",
                              "trk0007.dat",
                              {},
                              header,
                              1,
                              "fmt: end of file\n"
                              "apparent state: unit 1 named orbitas.sal\n"
                              "last format: (A76)\n"
                              "lately reading sequential formatted external IO\n"},
                      RunCase{"OneHeaderLine",
                              std::string(" Integracion de prueba\n"),
                              "7\n",
                              "trk0007.dat",
                              {},
                              header,
                              1,
                              "fmt: end of file\n"
                              "apparent state: unit 1 named orbitas.sal\n"
                              "last format: (A76)\n"
                              "lately reading sequential formatted external IO\n"},
                      RunCase{"OneHeaderLineWithoutLineEnd",
                              std::string(" Integracion de prueba"),
                              "7\n",
                              "trk0007.dat",
                              {},
                              header,
                              1,
                              "read start: end of file\n"
                              "apparent state: unit 1 named orbitas.sal\n"
                              "last format: (A76)\n"
                              "lately reading sequential formatted external IO\n"}),
    case_name);

// ---- file names ---------------------------------------------------------------------

TEST(TrackcopyFileName, FourDigitsOfTheObjectNumber) {
  const struct {
    const char* answer;
    const char* name;
  } cases[] = {{"0\n", "trk0000.dat"},    {"7\n", "trk0007.dat"},    {"12\n", "trk0012.dat"},
               {"123\n", "trk0123.dat"},  {"1234\n", "trk1234.dat"}, {"9999\n", "trk9999.dat"},
               {"+0042\n", "trk0042.dat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ScratchDir dir;
    dir.write("orbitas.sal", headers);
    const RunResult r = suite_test::run_tool("trackcopy", dir, c.answer);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"orbitas.sal", c.name}));
    EXPECT_EQ(dir.read(c.name), header);
  }
}

TEST(TrackcopyRerun, SecondRunAddsItsHeaderAndRecords) {
  ScratchDir dir;
  dir.write("orbitas.sal", history);
  for (int run = 0; run < 2; ++run) EXPECT_EQ(suite_test::run_tool("trackcopy", dir, "7\n").status, 0);
  EXPECT_EQ(dir.read("trk0007.dat"), copied + copied);
}

// ---- the console answer ---------------------------------------------------------------

// Runs stopped by the answer: nothing is opened, not even orbitas.sal is
// created.
struct AnswerCase {
  const char* name;
  const char* answer;
  std::string err;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class TrackcopyAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TrackcopyAnswer, StopsBeforeAnyFile) {
  const AnswerCase& c = GetParam();
  ScratchDir dir;
  const RunResult r = suite_test::run_tool("trackcopy", dir, c.answer);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
}

std::string console_report(const std::string& error_line) {
  return error_line + "\napparent state: unit 5 (unnamed)\n" +
         "last format: list io\n"
         "lately reading direct formatted external IO\n";
}

std::string range_refusal(const std::string& number) {
  return "trackcopy: object number " + number + " is outside 0 to 9999 and has no four-digit file name\n";
}

INSTANTIATE_TEST_SUITE_P(
    Refused, TrackcopyAnswer,
    ::testing::Values(
        AnswerCase{"Real", "12.5\n", console_report("invalid integer: read unexpected character")},
        AnswerCase{"Letter", "x\n", console_report("invalid number: incomprehensible list input")},
        AnswerCase{"Empty", "", console_report("list in: end of file")},
        AnswerCase{"BlankLinesOnly", "\n  \n\n", console_report("list in: end of file")},
        AnswerCase{"Beyond32Bits", "99999999999\n",
                   console_report("integer overflow: value outside the 32-bit integer range")},
        AnswerCase{"AboveTheRange", "10000\n", range_refusal("10000")},
        AnswerCase{"Negative", "-1\n", range_refusal("-1")},
        AnswerCase{"LargestInteger", "2147483647\n", range_refusal("2147483647")},
        AnswerCase{"SmallestInteger", "-2147483648\n", range_refusal("-2147483648")},
        AnswerCase{"RepeatedNull", "2*\n", "trackcopy: no object number from 0 to 9999 was given\n"},
        AnswerCase{"NullValue", ",\n", "trackcopy: no object number from 0 to 9999 was given\n"},
        AnswerCase{"Slash", "/\n", "trackcopy: no object number from 0 to 9999 was given\n"}),
    case_name);

// ---- output that cannot be written ----------------------------------------------------

TEST(TrackcopyFullDisk, FailsWithAReport) {
  ScratchDir dir;
  dir.write("orbitas.sal", history);
  ASSERT_EQ(symlink("/dev/full", (dir.path() / "trk0007.dat").c_str()), 0);
  const RunResult r = suite_test::run_tool("trackcopy", dir, "7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(r.err,
            "write: No space left on device\n"
            "apparent state: unit 2 named trk0007.dat\n"
            "last format: list io\n"
            "lately reading sequential formatted external IO\n");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"orbitas.sal", "trk0007.dat"}));
}

// A console that nobody reads any more ends the run with a report, not by
// the signal of the broken pipe.
TEST(TrackcopyClosedConsole, FailsWithAReport) {
  ScratchDir dir;
  dir.write("orbitas.sal", history);
  const RunResult r = suite_test::run_tool_into_closed_pipe("trackcopy", dir, "7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "write: Broken pipe\n"
            "apparent state: unit 6 (unnamed)\n"
            "last format: list io\n"
            "lately writing direct formatted external IO\n");
  EXPECT_EQ(dir.list(), (std::vector<std::string>{"orbitas.sal"}));
}

// A copy long enough that the history crosses the reader's buffer and the
// track file is written out while the scan goes on.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int n = 0; n < times; ++n) out += text;
  return out;
}

const int long_epochs = 20000;

TEST(TrackcopyLongHistory, CopiesEveryEpoch) {
  ScratchDir dir;
  dir.write("orbitas.sal", headers + repeated("0.0 3\n" + line_3 + line1 + line_9, long_epochs));
  const RunResult r = suite_test::run_tool("trackcopy", dir, "7\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(dir.read("trk0007.dat") == header + repeated(t0 + rec1, long_epochs));
}

// The numbers converted on any number of threads: the same copy, and the
// same report for a fault before the copy ends; a fault after the epoch
// that ends the copy is never read.
TEST(TrackcopyLongHistory, EveryThreadCountCopiesAndReportsAlike) {
  const std::string body = repeated("0.0 3\n" + line_3 + line1 + line_9, 5000);
  const std::string cases[] = {
      headers + body + "0.0 1\n" + line_3 + "0.0 x\n" + body,                        // ends, fault unread
      headers + body + "0.0 3\n" + line_3 + "7 2.5 0.1 1O.0 0.0 0.0 45.0\n" + body,  // fault while copying
      headers + body + "0.0 3\n" + line_3 + line1,                                   // end inside a block
  };
  for (const std::string& history : cases) {
    std::string reference;
    for (const char* threads : {"OMP_NUM_THREADS=1", "OMP_NUM_THREADS=2", "OMP_NUM_THREADS=3", ""}) {
      ScratchDir dir;
      dir.write("orbitas.sal", history);
      std::vector<std::string> env;
      if (*threads) env.push_back(threads);
      const RunResult r = suite_test::run_tool_with_env("trackcopy", dir, env, "7\n");
      const std::string seen =
          std::to_string(r.status) + "|" + r.out + "|" + r.err + "|" + dir.read("trk0007.dat");
      if (reference.empty()) {
        reference = seen;
        EXPECT_GT(dir.read("trk0007.dat").size(), 5000 * rec1.size());
      }
      EXPECT_TRUE(seen == reference) << threads << ": " << r.err;
    }
  }
}

TEST(TrackcopyFullDisk, FailsWhileCopying) {
  ScratchDir dir;
  dir.write("orbitas.sal", headers + repeated("0.0 3\n" + line_3 + line1 + line_9, long_epochs));
  ASSERT_EQ(symlink("/dev/full", (dir.path() / "trk0007.dat").c_str()), 0);
  const RunResult r = suite_test::run_tool("trackcopy", dir, "7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "write: No space left on device\n"
            "apparent state: unit 2 named trk0007.dat\n"
            "last format: (F14.3,F12.6,F9.6,4F7.2,I5,2F11.7,2F12.6)\n"
            "lately writing sequential formatted external IO\n");
}

// ---- opens that the system refuses ------------------------------------------------------

TEST(TrackcopyOpen, HistoryThatIsADirectory) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "orbitas.sal");
  const RunResult r = suite_test::run_tool("trackcopy", dir, "7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, console);
  // The program's first open comes after its console read.
  EXPECT_EQ(r.err,
            "open: Is a directory\n"
            "apparent state: unit 1 named orbitas.sal\n"
            "last format: list io\n"
            "lately reading direct formatted external IO\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"orbitas.sal"});
}

TEST(TrackcopyOpen, TrackFileThatIsADirectory) {
  ScratchDir dir;
  dir.write("orbitas.sal", history);
  std::filesystem::create_directory(dir.path() / "trk0007.dat");
  const RunResult r = suite_test::run_tool("trackcopy", dir, "7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "open: Is a directory\n"
            "apparent state: unit 2 named trk0007.dat\n"
            "last format: list io\n"
            "lately reading direct formatted external IO\n");
}

}  // namespace
