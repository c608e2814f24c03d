// What the programs do when things go wrong around them: output lost on the
// error path is reported, closed standard descriptors, files with carriage
// returns alone as line ends, header lines of any length, allocation
// failures, files at the run's size limit, and runs stopped by SIGINT or
// SIGTERM. Each case runs the real program in a fresh directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.hpp"

namespace {

using suite_test::RunOptions;
using suite_test::RunResult;
using suite_test::ScratchDir;

const std::string headers = "  historia de prueba\n  t  n / obj  a  e  i  nodo  argper  anomed\n";
const std::string object7 = "7 2.5 0.1 10.0 0.0 0.0 45.0\n";

// A driftcurve input: Ceres under the four giant planets, with the given
// body eccentricity and step line.
std::string drift_input(const std::string& e, const std::string& steps) {
  return "masa central (masas solares)\n1.0\n"
         "cuerpo: a e i N P\n2.7691 " +
         e +
         " 10.594 80.305 153.902\n"
         "numero de planetas\n4\n"
         "planetas: a e i N P masa\n"
         "5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4\n"
         "9.53667594 0.05386179 2.48599187 113.66242448 92.59887831 2.85885980e-4\n"
         "19.18916464 0.04725744 0.77263783 74.01692503 170.95427630 4.36624404e-5\n"
         "30.06992276 0.00859048 1.77004347 131.78422574 44.96476227 5.15138902e-5\n"
         "paso (anios) y numero de pasos\n" +
         steps + "\n";
}

const std::string pullslope_input =
    "masa central (masas solares)\n1.0\n"
    "cuerpo: a e i N P\n2.7691 0.0760 10.594 80.305 153.902\n"
    "numero de planetas\n1\n"
    "planetas: a e i N P masa\n"
    "5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4\n";

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// ---- output lost on the error path ----------------------------------------------

// The run fails on its input; the track file, which cannot take its lines,
// is reported after the input error.
TEST(ErrorPathWriteOut, TrackcopyReportsTheLostTrackFile) {
  ScratchDir dir;
  dir.write("orbitas.sal", headers + "0.0 1\n" + object7 + "1.0 2\n" + object7);
  ASSERT_EQ(symlink("/dev/full", (dir.path() / "trk0007.dat").c_str()), 0);
  const RunResult r = suite_test::run_tool("trackcopy", dir, "7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "list in: end of file\n"
            "apparent state: unit 1 named orbitas.sal\n"
            "last format: list io\n"
            "lately reading sequential formatted external IO\n"
            "write: No space left on device\n"
            "apparent state: unit 2 named trk0007.dat\n"
            "lately writing sequential formatted external IO\n");
}

// A refusal of the program's own comes first, then the lost output.
TEST(ErrorPathWriteOut, DriftcurveReportsTheLostLinesAfterItsRefusal) {
  ScratchDir dir;
  dir.write("driftcurve.ent", drift_input("0.0", "100.0 3"));  // e = 0: the rates are singular
  ASSERT_EQ(symlink("/dev/full", (dir.path() / "driftcurve.sal").c_str()), 0);
  const RunResult r = suite_test::run_tool("driftcurve", dir);
  EXPECT_EQ(r.status, 1);
  const std::string lost =
      "write: No space left on device\n"
      "apparent state: unit 1 named driftcurve.sal\n"
      "lately writing sequential formatted external IO\n";
  ASSERT_GT(r.err.size(), lost.size());
  EXPECT_EQ(r.err.substr(0, 12), "driftcurve: ");
  EXPECT_EQ(r.err.substr(r.err.size() - lost.size()), lost);
}

// ---- files at the size limit of the run ("ulimit -f") ------------------------------

// The write that meets the limit fails and is reported as a full disk is,
// not ended by SIGXFSZ (status 153, no report): the file keeps what fitted.
struct LimitedRun {
  RunResult plain, limited;
  std::string plain_file, limited_file;
};

LimitedRun run_at_file_limit(const std::string& tool, const std::string& input_name, const std::string& input,
                             const std::string& output, long limit, const std::string& stdin_text = {}) {
  ScratchDir plain, limited;
  for (const ScratchDir* d : {&plain, &limited}) d->write(input_name, input);
  LimitedRun r;
  r.plain = suite_test::run_tool(tool, plain, stdin_text);
  RunOptions options;
  options.file_size_limit = limit;
  r.limited = suite_test::run_tool_with(tool, limited, options, stdin_text);
  r.plain_file = plain.read(output);
  r.limited_file = limited.read(output);
  return r;
}

TEST(FileSizeLimit, LevelgridReportsTheWriteThatFailed) {
  const LimitedRun r = run_at_file_limit(
      "levelgrid", "levelgrid.ent",
      suite_test::read_file(suite_test::fixture_path("secular/levelgrid/K1_np1/levelgrid.ent")),
      "levelgrid.sal", 4096);
  ASSERT_EQ(r.plain.status, 0);
  ASSERT_GT(r.plain_file.size(), 4096u);
  EXPECT_EQ(r.limited.status, 1);
  EXPECT_EQ(r.limited.err,
            "write: File too large\n"
            "apparent state: unit 1 named levelgrid.sal\n"
            "lately writing sequential formatted external IO\n");
  EXPECT_EQ(r.limited.out, r.plain.out);
  EXPECT_TRUE(r.limited_file == r.plain_file.substr(0, 4096));
}

TEST(FileSizeLimit, TrackcopyReportsTheWriteThatFailed) {
  std::string history = headers;
  for (int k = 0; k < 60; ++k) history += std::to_string(100 * k) + ".0 1\n" + object7;
  const LimitedRun r = run_at_file_limit("trackcopy", "orbitas.sal", history, "trk0007.dat", 2048, "7\n");
  ASSERT_EQ(r.plain.status, 0);
  ASSERT_GT(r.plain_file.size(), 2048u);
  EXPECT_EQ(r.limited.status, 1);
  EXPECT_EQ(r.limited.err,
            "write: File too large\n"
            "apparent state: unit 2 named trk0007.dat\n"
            "last format: list io\n"
            "lately reading sequential formatted external IO\n");
  EXPECT_TRUE(r.limited_file == r.plain_file.substr(0, 2048));
}

// ---- closed standard descriptors ------------------------------------------------

// With standard output closed the output file must not take its place.
TEST(ClosedDescriptors, LevelgridKeepsItsConsoleOutOfItsFile) {
  ScratchDir plain, closed;
  for (const ScratchDir* d : {&plain, &closed}) d->copy_fixture("secular/levelgrid/K1_np1/levelgrid.ent");
  const RunResult normal = suite_test::run_tool("levelgrid", plain);
  RunOptions options;
  options.close_stdout = true;
  const RunResult r = suite_test::run_tool_with("levelgrid", closed, options);
  EXPECT_EQ(normal.status, 0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(closed.read("levelgrid.sal") == plain.read("levelgrid.sal"));
}

TEST(ClosedDescriptors, TrackcopyWithoutAConsoleAnswerEndsAtTheEndOfFile) {
  ScratchDir dir;
  dir.write("orbitas.sal", headers + "0.0 1\n" + object7);
  RunOptions options;
  options.close_stdin = true;
  const RunResult r = suite_test::run_tool_with("trackcopy", dir, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "list in: end of file\n"
            "apparent state: unit 5 (unnamed)\n"
            "last format: list io\n"
            "lately reading direct formatted external IO\n");
  EXPECT_EQ(dir.list(), std::vector<std::string>{"orbitas.sal"});
}

// ---- carriage returns alone as line ends ------------------------------------------

TEST(CarriageReturnLineEnds, CompactReportGivesTheHint) {
  ScratchDir dir;
  std::string input = pullslope_input;
  for (char& c : input)
    if (c == '\n') c = '\r';
  dir.write("pullslope.ent", input);
  const RunResult r = suite_test::run_tool("pullslope", dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "read start: end of file\n"
            "apparent state: unit 1 named pullslope.ent\n"
            "last format: list io\n"
            "lately reading sequential formatted external IO\n"
            "hint: the file seems to use carriage returns alone as line ends: no line feed in its first "
            "megabyte\n");
}

TEST(CarriageReturnLineEnds, WideReportGivesTheHint) {
  ScratchDir dir;
  dir.write("orbitas.sal", "h1\rh2\r0.0 1\r7 2.5 0.1 10.0 0.0 0.0 45.0\r");
  const RunResult r = suite_test::run_tool("eccpeaks", dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "At read_text_line in eccpeaks (unit = 1, file = 'orbitas.sal', line 1)\n"
            "Run-time error: End of file\n"
            "Hint: the file seems to use carriage returns alone as line ends: no line feed in its first "
            "megabyte\n");
}

// A file with line feeds gets no hint, whatever else it holds.
TEST(CarriageReturnLineEnds, NoHintWithLineFeeds) {
  ScratchDir dir;
  dir.write("orbitas.sal", "h1\r\nh2\r\n0.0 1\r\n7 2.5\r0.1\n");
  const RunResult r = suite_test::run_tool("trackcopy", dir, "7\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("hint"), std::string::npos) << r.err;
}

// ---- header lines of any length ----------------------------------------------------

// A first header line of 100 MB (a hole in a sparse file, read as bytes 0)
// under a 64 MB limit of address space: only the columns used are held.
TEST(LongHeaderLine, ReadInBoundedMemory) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers' shadow memory needs more address space";
  ScratchDir dir;
  {
    const std::string path = (dir.path() / "orbitas.sal").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string rest = "\nh2\n0.0 1\n" + object7;
    ASSERT_EQ(::pwrite(fd, rest.data(), rest.size(), 100'000'000), static_cast<ssize_t>(rest.size()));
    ::close(fd);
  }
  RunOptions options;
  options.memory_limit = 64L << 20;
  const RunResult r = suite_test::run_tool_with("trackcopy", dir, options, "7\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("trk0007.dat").size(), 172u + 115u);
}

// ---- memory that follows the records ------------------------------------------------

// 20 000 objects in the first epoch and 20 000 epochs without records after
// it (about 500 KB of history) under a limit of 1 GB of address space: the
// series table holds the records, not 20 000 x 20 000 cells (3.2 GB).
TEST(SeriesMemory, EmptyEpochsRunWithinALimit) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers' shadow memory needs more address space";
  std::string history = headers + "0.0 20000\n";
  for (int j = 1; j <= 20000; ++j) history += std::to_string(j) + " 6*0.5\n";
  for (int k = 1; k <= 20000; ++k) history += std::to_string(k) + ".0 0\n";
  ScratchDir dir;
  dir.write("orbitas.sal", history);
  RunOptions options;
  options.memory_limit = 1L << 30;
  options.environment = {"OMP_NUM_THREADS=2"};
  const RunResult r = suite_test::run_tool_with("eccpeaks", dir, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// Memory that runs out (a million objects under a limit of 128 MB) ends the
// run through the dialect's report and status.
TEST(SeriesMemory, AllocationFailureEndsThroughTheReport) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers' shadow memory needs more address space";
  std::string history = headers + "0.0 1000000\n";
  for (int j = 1; j <= 1000000; ++j) history += std::to_string(j) + " 6*0.5\n";
  ScratchDir dir;
  dir.write("orbitas.sal", history);
  RunOptions options;
  options.memory_limit = 128L << 20;
  options.environment = {"OMP_NUM_THREADS=1"};
  const RunResult r = suite_test::run_tool_with("eccpeaks", dir, options);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("\nRun-time error: Memory allocation failed\n"), std::string::npos) << r.err;
}

// ---- runs stopped by a signal ------------------------------------------------------

// driftcurve takes some milliseconds per step: stopped after a second and a
// half, it has written out every finished line and ends with 128 + signal.
void expect_whole_lines_kept(int signal, int status) {
  ScratchDir dir;
  dir.write("driftcurve.ent", drift_input("0.0760", "100.0 1000000"));
  RunOptions options;
  options.signal = signal;
  options.signal_after_ms = 1500;
  const RunResult r = suite_test::run_tool_with("driftcurve", dir, options);
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.err, "");
  const std::string lines = dir.read("driftcurve.sal");
  EXPECT_GT(lines.size(), 0u);
  EXPECT_EQ(lines.size() % 132, 0u);
  for (std::size_t at = 131; at < lines.size(); at += 132) ASSERT_EQ(lines[at], '\n') << at;
}

TEST(Interruption, SigintKeepsTheFinishedLines) { expect_whole_lines_kept(SIGINT, 130); }
TEST(Interruption, SigtermKeepsTheFinishedLines) { expect_whole_lines_kept(SIGTERM, 143); }

}  // namespace
