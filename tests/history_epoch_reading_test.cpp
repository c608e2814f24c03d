// The epochs read in one call with the numbers of regular lines converted
// across threads, against the record-by-record reader on generated
// histories in both dialects: the same records bit for bit, and where a
// history is faulty the same report (message, item, line number, state
// words), wherever the fault falls relative to the converted chunks.
#include <gtest/gtest.h>

#include <omp.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "history/epoch_reading.hpp"
#include "history/history.hpp"
#include "program_runner.hpp"

namespace {

namespace fs = std::filesystem;
using text_layer::Dialect;
using text_layer::TextLayer;
using namespace orbit_history;

std::string bits(double v) { return std::to_string(std::bit_cast<std::uint64_t>(v)); }

double derive_h(const ElementSet& el) { return ecc_vector(el.e, el.node, el.argper).second; }

void log_epoch(std::string& log, const EpochBlock& b) {
  log += "epoch " + bits(b.t) + " " + std::to_string(b.n) + "\n";
}
void log_record(std::string& log, const ObjectElements& r, double derived) {
  const ElementSet& e = r.elements;
  log += "record " + std::to_string(r.number);
  for (double v : {e.a, e.e, e.i, e.node, e.argper, e.M, derived}) log += " " + bits(v);
  log += "\n";
}

// The end of a pass: an error's report as the layer would print it, and
// the layer's state words after the pass (shown by a report of a made-up
// error), so that both readers must also leave the same state behind.
void log_end(std::string& log, TextLayer& io, const text_layer::TextError* e) {
  if (e) {
    log += "error kind " + std::to_string(static_cast<int>(e->kind)) + " item " + std::to_string(e->item) +
           " line " + std::to_string(e->line) + "\n" + io.error_report(*e);
  }
  text_layer::TextError probe(text_layer::ErrorKind::read_failed, history_unit, history_file);
  log +=
      "state, values of the last read " + std::to_string(io.values_given()) + "\n" + io.error_report(probe);
}

class Chdir {
 public:
  explicit Chdir(const fs::path& to) : back_(fs::current_path()) { fs::current_path(to); }
  ~Chdir() { fs::current_path(back_); }

 private:
  fs::path back_;
};

// Something done to the file when the reader hands on epoch number k (from 0).
using EpochHook = std::function<void(int k)>;

// Today's pass: read_epoch_record with end detection, then n records.
std::string read_one_by_one(Dialect d, const EpochHook& hook = {}) {
  TextLayer io(d);
  std::string log;
  try {
    open_history(io);
    skip_history_header(io);
    EpochBlock block;
    ObjectElements rec;
    for (int k = 0; read_epoch_record(io, block); ++k) {
      if (hook) hook(k);
      log_epoch(log, block);
      for (std::int32_t j = 0; j < block.n; ++j) {
        read_object_record(io, rec);
        log_record(log, rec, derive_h(rec.elements));
      }
    }
    log_end(log, io, nullptr);
  } catch (const text_layer::TextError& e) {
    log_end(log, io, &e);
  }
  return log;
}

// The groups of a grouped sink: object number modulo 3.
int group_of_number(std::int32_t n) { return static_cast<int>(((n % 3) + 3) % 3); }

// A record as a grouped sink receives it.
std::string grouped_record(std::int32_t number, std::int32_t epoch, const std::string& derived_bits) {
  return std::to_string(number) + " at epoch " + std::to_string(epoch) + " " + derived_bits + "\n";
}

// The one-by-one log as a grouped sink sees it: the epochs and the end in
// order, then each group's records (number, epoch, derived value) in order.
std::string grouped_view(const std::string& log) {
  std::string main, groups[3];
  int epochs = 0;
  std::size_t at = 0;
  while (at < log.size()) {
    const std::size_t nl = log.find('\n', at);
    const std::string line = log.substr(at, nl - at);
    if (line.rfind("epoch ", 0) == 0) {
      main += line + "\n";
      ++epochs;
    } else if (line.rfind("record ", 0) == 0) {
      const std::int32_t number = std::stoi(line.substr(7));
      groups[group_of_number(number)] += grouped_record(number, epochs - 1, line.substr(line.rfind(' ') + 1));
    } else {
      main += log.substr(at);  // the end of the pass
      break;
    }
    at = nl + 1;
  }
  for (int g = 0; g < 3; ++g) main += "group " + std::to_string(g) + "\n" + groups[g];
  return main;
}

// The pass in one call. `grouped`: the sink has its records stored in three
// groups on the converting threads; its log is then grouped_view's.
std::string read_in_one_call(Dialect d, int threads, std::size_t chunk_bytes, const EpochHook& hook = {},
                             PassCounts* counts = nullptr, bool grouped = false) {
  struct Log : EpochSink {
    std::string text, group_text[3];
    const EpochHook* hook = nullptr;
    bool grouped = false;
    int k = 0;
    void epoch(const EpochBlock& b) override {
      if (*hook) (*hook)(k);
      ++k;
      log_epoch(text, b);
    }
    void record(const ObjectElements& r, double derived) override {
      if (grouped) {
        store(group_of_number(r.number), r.number, k - 1, derived);
      } else {
        log_record(text, r, derived);
      }
    }
    int groups() const override { return grouped ? 3 : 0; }
    int group_of(std::int32_t number) const override { return group_of_number(number); }
    void store(int group, std::int32_t number, std::int32_t epoch, double derived) override {
      group_text[group] += grouped_record(number, epoch, bits(derived));
    }
  } sink;
  sink.hook = &hook;
  sink.grouped = grouped;
  TextLayer io(d);
  try {
    open_history(io);
    skip_history_header(io);
    EpochBlock block;
    ObjectElements rec;
    EpochReading how;
    how.threads = threads;
    how.chunk_bytes = chunk_bytes;
    how.min_parallel_bytes = 0;  // small histories on threads too
    how.derive = derive_h;
    const PassCounts c = read_epochs(io, block, rec, sink, how);
    if (counts) *counts = c;
    log_end(sink.text, io, nullptr);
  } catch (const text_layer::TextError& e) {
    log_end(sink.text, io, &e);
  }
  if (grouped)
    for (int g = 0; g < 3; ++g) sink.text += "group " + std::to_string(g) + "\n" + sink.group_text[g];
  return sink.text;
}

// ---- generated histories ----------------------------------------------------

struct Style {
  bool unusual = false;  // records over two lines, commas, nulls, repeat counts, slashes, odd numbers
  bool crlf = false;     // carriage return before every line feed
};

class HistoryWriter {
 public:
  HistoryWriter(unsigned seed, Style style, Dialect d)
      : rng_(seed), style_(style), wide_(d == Dialect::wide) {}

  std::vector<std::string> lines(int epochs, int objects) {
    std::vector<std::string> out{" historia generada", ""};
    for (int k = 0; k < epochs; ++k) {
      int n = objects;
      if (style_.unusual && chance(0.1)) n = chance(0.5) ? 0 : -3;
      record(out, {real_text(1000.0 * k + (chance(0.3) ? 0.25 : 0.0)), std::to_string(n)});
      for (int j = 0; j < std::max(n, 0); ++j) {
        std::vector<std::string> v{std::to_string(1 + j)};
        for (double x : {2.0 + uniform(), 0.3 * uniform(), 30.0 * uniform(), 360.0 * uniform(),
                         360.0 * uniform(), 360.0 * uniform()})
          v.push_back(real_text(x));
        if (chance(0.3)) v.push_back("extra columna");
        record(out, v);
      }
    }
    return out;
  }

 private:
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  double uniform() { return std::uniform_real_distribution<double>(0, 1)(rng_); }

  std::string real_text(double x) {
    char buf[64];
    const int form = std::uniform_int_distribution<int>(0, style_.unusual ? 14 : 5)(rng_);
    switch (form) {
      case 0: return std::string(buf, std::to_chars(buf, buf + 64, x, std::chars_format::fixed, 9).ptr);
      case 1: return std::string(buf, std::to_chars(buf, buf + 64, x).ptr);
      case 2:
        return std::string(buf, std::to_chars(buf, buf + 64, -x, std::chars_format::scientific, 12).ptr);
      case 3: return std::string(buf, std::to_chars(buf, buf + 64, x, std::chars_format::fixed, 0).ptr);
      case 4:
        return "0" +
               std::string(buf, std::to_chars(buf, buf + 64, x * 1e-7, std::chars_format::general, 17).ptr);
      case 5: return "-0.0";
      case 6: return "+" + real_text_plain(x);
      case 7: return real_text_plain(x) + "D-3";
      case 8: return real_text_plain(x) + "-3";
      case 9: return ".5";
      case 10: return "5.";
      case 11: return "1e400";
      case 12: return "4e-320";
      case 13: return "1e-400";
      default: return "1234567890123456789012.5";
    }
  }
  std::string real_text_plain(double x) {
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + 64, x, std::chars_format::fixed, 6).ptr);
  }

  std::string separator() {
    if (!style_.unusual) return chance(0.2) ? "\t" : (chance(0.5) ? " " : "   ");
    const int form = std::uniform_int_distribution<int>(0, 5)(rng_);
    switch (form) {
      case 0: return ", ";
      case 1: return "\n";  // the record goes on on the next line
      case 2: return wide_ ? " ;" : " ,";
      case 3: return wide_ ? "\r " : "\t";  // a lone carriage return: a blank in wide
      default: return " ";
    }
  }

  void record(std::vector<std::string>& out, const std::vector<std::string>& values) {
    std::string text;
    bool previous_null = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (style_.unusual && i >= 2 && i < 7 && chance(0.02)) {
        text += " /";  // the rest of the record keeps the earlier values
        break;
      }
      const bool null = style_.unusual && i < 7 && chance(0.03);
      if (null) {
        text += i == 0 || previous_null ? "," : ",,";
      } else {
        if (i > 0) text += previous_null ? " " : separator();
        if (style_.unusual && i + 1 < values.size() && i < 6 && values[i] == values[i + 1]) {
          text += "2*" + values[i];
          ++i;
        } else {
          text += values[i];
        }
      }
      previous_null = null;
    }
    if (style_.unusual && chance(0.03)) out.push_back("");  // a blank line before it
    std::size_t start = 0;
    for (;;) {
      const std::size_t nl = text.find('\n', start);
      out.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }

  std::mt19937 rng_;
  Style style_;
  bool wide_;
};

std::string joined(const std::vector<std::string>& lines, bool crlf, bool last_line_end = true) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    s += lines[i];
    if (i + 1 < lines.size() || last_line_end) s += crlf ? "\r\n" : "\n";
  }
  return s;
}

struct Setting {
  int threads;
  std::size_t chunk_bytes;
  bool grouped = false;  // the records stored by the sink's groups on the threads
};

// Small chunks put chunk borders at many places of a small history; one
// thread takes the same chunks as many, converting them itself.
const std::vector<Setting> settings = {{1, 1 << 20}, {1, 23},        {1, 97},         {2, 40},
                                       {4, 256},     {1, 97, true}, {2, 40, true}, {4, 256, true}};
// For the sweeps over many faulty copies: fewer hand-overs between threads.
const std::vector<Setting> sweep_settings = {{1, 1 << 20}, {1, 23}, {1, 97}, {3, 300}, {3, 300, true}};

void expect_same_reading(const std::string& text, Dialect d, const std::string& what,
                         const std::vector<Setting>& how = settings) {
  suite_test::ScratchDir dir;
  dir.write("orbitas.sal", text);
  Chdir here(dir.path());
  const std::string reference = read_one_by_one(d);
  const std::string grouped_reference = grouped_view(reference);
  for (const Setting& s : how) {
    ASSERT_EQ(read_in_one_call(d, s.threads, s.chunk_bytes, {}, nullptr, s.grouped),
              s.grouped ? grouped_reference : reference)
        << what << ", " << s.threads << " threads, chunks of " << s.chunk_bytes << " bytes"
        << (s.grouped ? ", grouped stores" : "");
  }
}

const char* name(Dialect d) { return d == Dialect::wide ? "wide" : "compact"; }

TEST(EpochReading, SameRecordsAsOneByOne) {
  for (const Dialect d : {Dialect::compact, Dialect::wide}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      for (const bool unusual : {false, true}) {
        for (const bool crlf : {false, true}) {
          HistoryWriter w(seed, {unusual, crlf}, d);
          const auto lines = w.lines(12, 5);
          for (const bool last_line_end : {true, false}) {
            expect_same_reading(joined(lines, crlf, last_line_end), d,
                                std::string(name(d)) + " seed " + std::to_string(seed) +
                                    (unusual ? " unusual" : " regular") + (crlf ? " crlf" : "") +
                                    (last_line_end ? "" : " no last line end"));
          }
        }
      }
    }
  }
}

// A fault put in each line in turn, so that it falls at the first, a middle
// and the last line of a chunk: the same records before it, the same report.
TEST(EpochReading, SameReportForAFaultAnywhere) {
  const std::vector<std::string> faults = {"1.2.3", "abc", "1e", "12345678901", "0*1;"};
  for (const Dialect d : {Dialect::compact, Dialect::wide}) {
    HistoryWriter w(99, {false, false}, d);
    const auto lines = w.lines(3, 4);
    for (std::size_t at = 2; at < lines.size(); ++at) {
      for (const std::string& fault : faults) {
        for (const int column : {0, 6}) {
          auto faulty = lines;
          // Replace the value in the given column (or the last one there is).
          std::vector<std::size_t> starts;
          const std::string& l = faulty[at];
          for (std::size_t p = 0; p < l.size(); ++p)
            if (l[p] != ' ' && l[p] != '\t' && (p == 0 || l[p - 1] == ' ' || l[p - 1] == '\t'))
              starts.push_back(p);
          const std::size_t c = std::min<std::size_t>(static_cast<std::size_t>(column), starts.size() - 1);
          std::size_t e = l.find_first_of(" \t", starts[c]);
          if (e == std::string::npos) e = l.size();
          faulty[at] = l.substr(0, starts[c]) + fault + l.substr(e);
          expect_same_reading(joined(faulty, false), d,
                              std::string(name(d)) + " fault '" + fault + "' in line " +
                                  std::to_string(at + 1) + " column " + std::to_string(column),
                              sweep_settings);
        }
      }
    }
  }
}

// The file ends inside a record, or between two records of a block, at
// every line and within it.
TEST(EpochReading, SameReportForAnEarlyEnd) {
  for (const Dialect d : {Dialect::compact, Dialect::wide}) {
    HistoryWriter w(7, {false, true}, d);
    const std::string text = joined(w.lines(3, 3), true);
    for (std::size_t cut = 0; cut < text.size(); cut += 5) {
      expect_same_reading(text.substr(0, cut), d, std::string(name(d)) + " cut at " + std::to_string(cut),
                          sweep_settings);
    }
  }
}

// Long regular histories on every core, with windows of many chunks.
TEST(EpochReading, SameRecordsOnEveryCore) {
  for (const Dialect d : {Dialect::compact, Dialect::wide}) {
    HistoryWriter w(3, {false, false}, d);
    const std::string text = joined(w.lines(150, 60), false);
    suite_test::ScratchDir dir;
    dir.write("orbitas.sal", text);
    Chdir here(dir.path());
    const std::string reference = read_one_by_one(d);
    for (const std::size_t chunk : {std::size_t{4096}, std::size_t{1} << 20}) {
      EXPECT_EQ(read_in_one_call(d, omp_get_num_procs(), chunk), reference) << name(d) << " chunks " << chunk;
      EXPECT_EQ(read_in_one_call(d, omp_get_num_procs(), chunk, {}, nullptr, true), grouped_view(reference))
          << name(d) << " chunks " << chunk << ", grouped stores";
    }
  }
}

// The file changes under the reader while it reads: emptied, cut inside a
// record, grown, replaced. The layer holds the whole small file from the
// header's read on, so the record-by-record reader gives the records of the
// file as it was (with what was appended after it); the pass must give the
// same, and its work must stay bounded: a run of chunks per chunk of the
// file, not one per record that the chunks could no longer give (the fault
// made a pass over a shrunk 30 MB history take minutes on 8 threads).
TEST(EpochReading, FileChangingUnderTheReader) {
  for (const Dialect d : {Dialect::compact, Dialect::wide}) {
    HistoryWriter w(5, {false, false}, d);
    const std::string text = joined(w.lines(40, 12), false);
    const std::string more = joined(HistoryWriter(6, {false, false}, d).lines(3, 12), false);
    const std::string appended = more.substr(more.find('\n', more.find('\n') + 1) + 1);
    suite_test::ScratchDir dir;
    Chdir here(dir.path());
    // Rewritten in place with other records: the records are then those of
    // either text wherever the reader took them, so only the bound holds.
    const std::string other = joined(HistoryWriter(8, {false, false}, d).lines(40, 12), false);
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"emptied", [] { fs::resize_file("orbitas.sal", 0); }},
        {"cut inside a record", [&] { fs::resize_file("orbitas.sal", text.size() / 2 + 7); }},
        {"grown", [&] { std::ofstream("orbitas.sal", std::ios::app | std::ios::binary) << appended; }},
        {"replaced",
         [&] {
           dir.write("orbitas.new", std::string(text.size(), '\n'));
           fs::rename("orbitas.new", "orbitas.sal");
         }},
        {"rewritten", [&] { dir.write("orbitas.sal", other); }},
    };
    for (const auto& [what, change] : changes) {
      for (const int at : {0, 17, 39}) {
        const EpochHook hook = [&, at](int k) {
          if (k == at) change();
        };
        dir.write("orbitas.sal", text);
        const std::string reference = read_one_by_one(d, hook);
        const bool same_records = what != "rewritten";
        for (const Setting s : {Setting{1, 97}, Setting{4, 64}, Setting{4, 1000}, Setting{4, 64, true}}) {
          dir.write("orbitas.sal", text);
          PassCounts counts;
          const std::string log = read_in_one_call(d, s.threads, s.chunk_bytes, hook, &counts, s.grouped);
          if (same_records) {
            ASSERT_EQ(log, s.grouped ? grouped_view(reference) : reference)
                << name(d) << " " << what << " at epoch " << at << ", " << s.threads << " threads";
          }
          const std::uint64_t chunks_of_file = (text.size() + appended.size()) / s.chunk_bytes + 1;
          EXPECT_LE(counts.chunks, (chunks_of_file + 1) * 3 * static_cast<std::uint64_t>(s.threads + 1))
              << name(d) << " " << what << " at epoch " << at << ", " << s.threads << " threads, "
              << counts.one_by_one << " records one by one";
        }
      }
    }
  }
}

}  // namespace
