// eccpeaks and incpeaks run as programs in a scratch directory, whole files
// compared: generated histories whose outputs must equal those of simpler
// histories or texts written out here.
#include <gtest/gtest.h>

#include <unistd.h>
#include <charconv>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "program_runner.hpp"
#include "text/free_write.hpp"

namespace {

using suite_test::run_tool;
using suite_test::RunResult;
using suite_test::ScratchDir;

const std::string startup =
    " Este programa lee los archivos orbitas.sal\n"
    " y calcula frecuencias y amplitudes forzadas y libre\n"
    " SUPONGO QUE YA REVISO LAS DIMENSIONES EN EL FUENTE...\n"
    " ESTOY LEYENDO EL orbitas.sal, me cuesta...\n";
const std::string line_table_header = "  Nobj  Nf   fx1e6        CCE          C1      amplitud\n";
const std::string line_header = " linea                 CCE        vmedio      amplitud\n";

// The known-good cases (fixtures/spectral/<tool>/<case>) run in
// program_cases_test with every other program's cases.

// ---- generated histories ----------------------------------------------------

struct Record {
  std::int32_t object;
  double e, i, node, argper;
};

struct Epoch {
  double t;
  std::vector<Record> records;
};

using History = std::vector<Epoch>;

void put_number(std::string& out, double v) {
  char buf[32];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string history_text(const History& h) {
  std::string s = "  historia de prueba\n  t  n / obj  a  e  i  nodo  argper  anomed\n";
  for (const Epoch& ep : h) {
    put_number(s, ep.t);
    s += " " + std::to_string(ep.records.size()) + "\n";
    for (const Record& r : ep.records) {
      s += std::to_string(r.object) + " 2.7 ";
      for (double v : {r.e, r.i, r.node, r.argper}) {
        put_number(s, v);
        s += " ";
      }
      s += "0.0\n";
    }
  }
  return s;
}

// Object o on a secular-like orbit: perihelion longitude and node turning at
// their own rates, inclination oscillating.
Record secular_record(std::int32_t o, double t) {
  const double varpi = 360.0 * t / (40000.0 + 7000.0 * o) + 20.0 * o;
  const double node = -360.0 * t / (60000.0 + 9000.0 * o) + 50.0 * o;
  const double e = 0.05 + 0.01 * o + 0.01 * std::sin(6.283185307179586 * t / 150000.0);
  const double i = 3.0 + o + 0.5 * std::cos(6.283185307179586 * t / 90000.0);
  return {o, e, i, node, varpi - node};
}

// Epochs t0 + k dt for k < epochs; object o has a record when keep(o, k).
History secular_history(std::vector<std::int32_t> objects, int epochs, double t0 = 0.0, double dt = 1000.0,
                        const std::function<bool(std::int32_t, int)>& keep = {}) {
  History h;
  for (int k = 0; k < epochs; ++k) {
    Epoch ep{t0 + k * dt, {}};
    for (std::int32_t o : objects) {
      if (!keep || keep(o, k)) ep.records.push_back(secular_record(o, ep.t));
    }
    h.push_back(ep);
  }
  return h;
}

struct Outputs {
  RunResult run;
  std::string sal, det;
};

Outputs run_on(const std::string& tool, const History& h) {
  ScratchDir work;
  work.write("orbitas.sal", history_text(h));
  Outputs o{run_tool(tool, work), {}, {}};
  if (work.exists(tool + ".sal")) o.sal = work.read(tool + ".sal");
  if (work.exists(tool + ".det")) o.det = work.read(tool + ".det");
  return o;
}

std::string free_record(std::initializer_list<text_layer::Value> values) {
  std::string out;
  text_layer::format_free(out, std::span<const text_layer::Value>(values.begin(), values.size()),
                          text_layer::Dialect::wide);
  return out;
}

// The console lines and the report block of an object without lines.
std::string console_block(std::int32_t object, std::int32_t n) {
  return free_record({"CALCULO OBJETO ", object}) +
         free_record({"son ", n, "    datos en la serie temporal"}) + "\n" + line_header;
}
std::string report_block(std::int32_t object, double error, double width, double nyquist) {
  return "  \n" + free_record({"OBJETO =", object}) +
         free_record({"f.error=", error, "    f.ancho=", width, "   f.nyq=", nyquist}) + line_header;
}

TEST(LineSearchProgram, RerunAppendsAnIdenticalRun) {
  ScratchDir work;
  work.copy_fixture("spectral/eccpeaks/two_lines/orbitas.sal", "orbitas.sal");
  const RunResult first = run_tool("eccpeaks", work);
  const std::string sal = work.read("eccpeaks.sal"), det = work.read("eccpeaks.det");
  const RunResult second = run_tool("eccpeaks", work);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(work.read("eccpeaks.sal"), sal + sal);
  EXPECT_EQ(work.read("eccpeaks.det"), det + det);
}

TEST(LineSearchProgram, MissingEpochIsAZeroCell) {
  // A record with e = 0 (and i = 0) puts 0 in the cell, as a missing one does.
  History missing = secular_history({1, 2}, 300);
  History zeroed = missing;
  for (int k = 120; k < 126; ++k) {
    missing[k].records.erase(missing[k].records.begin());
    zeroed[k].records[0].e = 0.0;
    zeroed[k].records[0].i = 0.0;
  }
  for (const char* tool : {"eccpeaks", "incpeaks"}) {
    const Outputs a = run_on(tool, missing), b = run_on(tool, zeroed);
    EXPECT_EQ(a.run.status, 0);
    EXPECT_EQ(a.run.out, b.run.out) << tool;
    EXPECT_EQ(a.sal, b.sal) << tool;
    EXPECT_EQ(a.det, b.det) << tool;
    EXPECT_NE(a.sal, line_table_header) << tool;  // the series do have lines
  }
}

TEST(LineSearchProgram, DropOutIsAnalysedOverItsOwnEpochs) {
  // Object 2 has records in the first 180 of 300 epochs: its report is that
  // of a history of those 180 epochs, and object 1's that of its own.
  const Outputs both = run_on(
      "eccpeaks",
      secular_history({1, 2}, 300, 0.0, 1000.0, [](std::int32_t o, int k) { return o == 1 || k < 180; }));
  const Outputs one = run_on("eccpeaks", secular_history({1}, 300));
  const Outputs two = run_on("eccpeaks", secular_history({2}, 180));
  EXPECT_EQ(both.run.status, 0);
  EXPECT_EQ(both.det, one.det + two.det);
  EXPECT_EQ(both.sal, one.sal + two.sal.substr(line_table_header.size()));
  EXPECT_EQ(both.run.out, one.run.out + two.run.out.substr(startup.size()));
}

TEST(LineSearchProgram, ShortAndZeroSeriesGiveReportsWithoutLines) {
  // Object 1 has one record, object 2 two, object 3 fifty with e = i = 0.
  History h =
      secular_history({1, 2, 3}, 50, 0.0, 1000.0, [](std::int32_t o, int k) { return o == 3 || k < o; });
  for (Epoch& ep : h) {
    ep.records.back().e = 0.0;
    ep.records.back().i = 0.0;
  }
  const double inf = INFINITY, nyq = 0.5 / 1000.0;
  const std::string det = report_block(1, inf, inf, nyq) + report_block(2, nyq / 1 / 10, 2 / 1000.0, nyq) +
                          report_block(3, nyq / 49 / 10, 2 / 49000.0, nyq);
  const std::string out = startup + console_block(1, 1) + console_block(2, 2) + console_block(3, 50);
  for (const std::string tool : {"eccpeaks", "incpeaks"}) {
    const Outputs o = run_on(tool, h);
    EXPECT_EQ(o.run.status, 0);
    EXPECT_EQ(o.run.out, out) << tool;
    EXPECT_EQ(o.sal, line_table_header) << tool;
    EXPECT_EQ(o.det, det) << tool;
  }
}

TEST(LineSearchProgram, SingleEpochTakesZeroForTheSecondTime) {
  const Outputs o = run_on("eccpeaks", secular_history({4}, 1, 40.0));
  EXPECT_EQ(o.run.status, 0);
  // The Nyquist frequency is negative, and so the infinite grid step.
  EXPECT_EQ(o.det, report_block(4, -INFINITY, INFINITY, 0.5 / (0.0 - 40.0)));
  EXPECT_EQ(o.run.out, startup + console_block(4, 1));
}

TEST(LineSearchProgram, ObjectListedTwiceInTheFirstEpoch) {
  // The earlier row gets no data: "son 0", no span, no lines; the later row
  // is analysed as if the object were listed once, in its place.
  // First epoch: 6, 5, 6.
  History dup = secular_history({5, 6}, 200);
  dup[0].records.insert(dup[0].records.begin(), dup[0].records.back());
  const History once = secular_history({5, 6}, 200);
  const double nyq = 0.5 / 1000.0;
  const Outputs a = run_on("eccpeaks", dup), b = run_on("eccpeaks", once);
  EXPECT_EQ(a.run.status, 0);
  EXPECT_EQ(a.det, report_block(6, nyq / -1 / 10, NAN, nyq) + b.det);
  EXPECT_EQ(a.sal, b.sal);
  EXPECT_EQ(a.run.out, startup + console_block(6, 0) + b.run.out.substr(startup.size()));
}

TEST(LineSearchProgram, RecordsOfObjectsMissingFromTheFirstEpochAreSkipped) {
  const History plain = secular_history({1, 2}, 200);
  History extra = plain;
  for (int k : {3, 50, 51}) extra[k].records.push_back(secular_record(77, extra[k].t));
  extra[60].records.push_back(secular_record(-4, extra[60].t));
  const Outputs a = run_on("eccpeaks", extra), b = run_on("eccpeaks", plain);
  EXPECT_EQ(a.run.status, 0);
  EXPECT_EQ(a.run.err, "eccpeaks: se omitieron 4 registros de objetos que no estan en la primera epoca\n");
  EXPECT_EQ(b.run.err, "");
  EXPECT_EQ(a.run.out, b.run.out);
  EXPECT_EQ(a.sal, b.sal);
  EXPECT_EQ(a.det, b.det);
}

TEST(LineSearchProgram, AnyObjectNumbersAreAccepted) {
  // Numbers far apart, zero and negative: the same lines as small numbers.
  const History small = secular_history({1, 2, 3}, 150);
  History odd = small;
  const std::int32_t renamed[] = {0, -2000000000, 2000000000};
  for (Epoch& ep : odd) {
    for (Record& r : ep.records) r.object = renamed[r.object - 1];
  }
  const Outputs a = run_on("eccpeaks", odd), b = run_on("eccpeaks", small);
  EXPECT_EQ(a.run.status, 0);
  EXPECT_EQ(a.run.err, "");
  // Same values; only the object numbers differ (the large ones overflow I6).
  auto without_numbers = [](const std::string& s) {
    std::string out;
    for (std::size_t pos = 0; pos < s.size();) {
      const std::size_t end = s.find('\n', pos);
      const std::string line = s.substr(pos, end - pos + 1);
      if (line.rfind(" CALCULO", 0) != 0 && line.rfind(" OBJETO", 0) != 0) {
        out += line.size() == 63 ? line.substr(6) : line;  // a line record without Nobj
      }
      pos = end + 1;
    }
    return out;
  };
  EXPECT_EQ(without_numbers(a.det), without_numbers(b.det));
  EXPECT_EQ(without_numbers(a.sal), without_numbers(b.sal));
  EXPECT_EQ(without_numbers(a.run.out), without_numbers(b.run.out));
  EXPECT_NE(a.run.out.find(" CALCULO OBJETO  -2000000000\n"), std::string::npos);
  EXPECT_NE(a.sal.find("\n******"), std::string::npos);
}

TEST(LineSearchProgram, IncpeaksIgnoresArgper) {
  const History h = secular_history({1, 2, 3}, 250);
  History turned = h;
  for (Epoch& ep : turned) {
    for (Record& r : ep.records) r.argper = std::fmod(r.argper * 7.0 + 123.0, 360.0);
  }
  const Outputs inc_a = run_on("incpeaks", h), inc_b = run_on("incpeaks", turned);
  EXPECT_EQ(inc_a.run.out, inc_b.run.out);
  EXPECT_EQ(inc_a.sal, inc_b.sal);
  EXPECT_EQ(inc_a.det, inc_b.det);
  const Outputs ecc_a = run_on("eccpeaks", h), ecc_b = run_on("eccpeaks", turned);
  EXPECT_NE(ecc_a.sal, ecc_b.sal);
  // The two tools report the same objects, counts and grid values.
  auto grid_lines = [](const std::string& s) {
    std::string out;
    for (std::size_t pos = 0; pos < s.size();) {
      const std::size_t end = s.find('\n', pos);
      const std::string line = s.substr(pos, end - pos + 1);
      if (line.rfind(" OBJETO", 0) == 0 || line.rfind(" f.error", 0) == 0) out += line;
      pos = end + 1;
    }
    return out;
  };
  EXPECT_EQ(grid_lines(ecc_a.det), grid_lines(inc_a.det));
  EXPECT_NE(grid_lines(inc_a.det), "");
}

// ---- threads -----------------------------------------------------------------

// The thread counts a run is compared across: one, two, three and the
// default (every core).
std::vector<std::vector<std::string>> thread_settings() {
  return {{"OMP_NUM_THREADS=1"}, {"OMP_NUM_THREADS=2"}, {"OMP_NUM_THREADS=3"}, {}};
}

// Objects of several lengths (drop-outs, gaps, a short and a constant
// series) so that rows take unequal times and finish out of order.
History mixed_history() {
  std::vector<std::int32_t> objects;
  for (std::int32_t o = 1; o <= 24; ++o) objects.push_back(o);
  return secular_history(objects, 260, 0.0, 1000.0, [](std::int32_t o, int k) {
    if (o % 5 == 0) return k < 60 + 7 * o;  // drops out
    if (o % 7 == 0) return k % 11 != 3;     // gaps
    if (o == 3) return k < 4;               // too short to scan
    return true;
  });
}

TEST(LineSearchProgram, EveryThreadCountWritesTheSameFiles) {
  const std::string text = history_text(mixed_history());
  for (const std::string tool : {"eccpeaks", "incpeaks"}) {
    std::string out1, sal1, det1;
    for (const auto& env : thread_settings()) {
      ScratchDir work;
      work.write("orbitas.sal", text);
      const RunResult r = suite_test::run_tool_with_env(tool, work, env);
      const std::string setting = env.empty() ? "default" : env[0];
      ASSERT_EQ(r.status, 0) << tool << " " << setting << r.err;
      EXPECT_EQ(r.err, "");
      if (out1.empty()) {
        out1 = r.out;
        sal1 = work.read(tool + ".sal");
        det1 = work.read(tool + ".det");
        EXPECT_NE(sal1.find("\n    24"), std::string::npos)
            << "the case should give lines to the last object";
        continue;
      }
      EXPECT_EQ(r.out, out1) << tool << " " << setting;
      EXPECT_EQ(work.read(tool + ".sal"), sal1) << tool << " " << setting;
      EXPECT_EQ(work.read(tool + ".det"), det1) << tool << " " << setting;
    }
  }
}

// A malformed number deep in the history, or a history cut inside a block:
// the same report, with its line number, on every thread count.
TEST(LineSearchProgram, EveryThreadCountReportsAFaultyHistoryAlike) {
  const std::string text = history_text(mixed_history());
  const std::size_t deep = text.find("\n", text.size() * 2 / 3) + 1;
  const std::size_t value = text.find(' ', deep) + 1;
  for (const std::string& faulty :
       {text.substr(0, value) + "0.0x1" + text.substr(text.find(' ', value)), text.substr(0, deep + 5)}) {
    std::string reference;
    for (const auto& env : thread_settings()) {
      ScratchDir work;
      work.write("orbitas.sal", faulty);
      const RunResult r = suite_test::run_tool_with_env("eccpeaks", work, env);
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find(", line "), std::string::npos) << r.err;
      EXPECT_EQ(work.list(), std::vector<std::string>{"orbitas.sal"});
      const std::string seen = r.out + "|" + r.err;
      if (reference.empty()) reference = seen;
      EXPECT_EQ(seen, reference) << (env.empty() ? "default" : env[0]);
    }
  }
}

// A report file that refuses its writes ends the run where one thread
// ends it: the same console, the same line table, the same report. Enough
// short objects that the report is written out, and refused, mid-run.
TEST(LineSearchProgram, EveryThreadCountStopsAtTheSameRecordOnAFullDisk) {
  std::vector<std::int32_t> objects;
  for (std::int32_t o = 1; o <= 400; ++o) objects.push_back(o);
  const std::string text = history_text(secular_history(objects, 24));
  RunResult first;
  std::string sal1;
  bool have_first = false;
  for (const auto& env : thread_settings()) {
    ScratchDir work;
    work.write("orbitas.sal", text);
    ASSERT_EQ(symlink("/dev/full", (work.path() / "eccpeaks.det").c_str()), 0);
    const RunResult r = suite_test::run_tool_with_env("eccpeaks", work, env);
    const std::string setting = env.empty() ? "default" : env[0];
    EXPECT_EQ(r.status, 2) << setting;
    if (!have_first) {
      first = r;
      sal1 = work.read("eccpeaks.sal");
      have_first = true;
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find(free_record({"CALCULO OBJETO ", 400})), std::string::npos)
          << "should stop mid-run";
      EXPECT_NE(r.out.find(free_record({"CALCULO OBJETO ", 100})), std::string::npos)
          << "should stop mid-run";
      continue;
    }
    EXPECT_EQ(r.out, first.out) << setting;
    EXPECT_EQ(r.err, first.err) << setting;
    EXPECT_EQ(work.read("eccpeaks.sal"), sal1) << setting;
  }
}

TEST(LineSearchProgram, HistoryWithoutEpochsStopsWithEndOfFile) {
  for (const std::string tool : {"eccpeaks", "incpeaks"}) {
    ScratchDir work;
    work.write("orbitas.sal", "  cabecera 1\n  cabecera 2\n");
    const RunResult r = run_tool(tool, work);
    EXPECT_EQ(r.status, 2) << tool;
    EXPECT_EQ(r.out, startup);
    EXPECT_NE(r.err.find("End of file"), std::string::npos) << r.err;
    EXPECT_EQ(work.list(), std::vector<std::string>{"orbitas.sal"});
  }
}

// A console that nobody reads any more ends the run with the wide report,
// not by the signal of the broken pipe.
TEST(LineSearchProgram, ClosedConsoleStopsWithAReport) {
  for (const std::string tool : {"eccpeaks", "incpeaks"}) {
    ScratchDir work;
    work.write("orbitas.sal", "  cabecera 1\n  cabecera 2\n");
    const RunResult r = suite_test::run_tool_into_closed_pipe(tool, work);
    EXPECT_EQ(r.status, 2) << tool;
    EXPECT_EQ(r.err, "At write in " + tool +
                         " (unit = 6, file = 'standard output')\n"
                         "Run-time error: Write error: Broken pipe\n");
  }
}

}  // namespace
