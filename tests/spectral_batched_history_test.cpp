// The batched reading of a history too large for its memory budget: the
// temporary file gives each bucket's records back in the order they were
// added; the batches cover every row in order within their share of the
// memory; a batch's tables hold exactly what the whole loading holds for
// its rows (gaps, drop-outs, an object listed twice, records of objects not
// in the first epoch, a later record in the same epoch); the estimate of a
// row's memory covers what its table takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.hpp"
#include "spectral/batched_history.hpp"
#include "spectral/record_spill.hpp"
#include "spectral/series_history.hpp"
#include "text/text_error.hpp"

namespace {

using spectral::RecordSpill;
using spectral::RowBatch;
using spectral::SeriesHistory;
using spectral::SpilledHistory;

// Points TMPDIR at a directory for the life of the object.
class TmpdirAt {
 public:
  explicit TmpdirAt(const std::string& dir) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpdirAt() {
    if (old_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_.c_str(), 1);
    }
  }

 private:
  std::string old_;
};

TEST(RecordSpill, GivesEachBucketItsRecordsInOrderAndLeavesNoFile) {
  suite_test::ScratchDir dir;
  TmpdirAt tmp(dir.path().string());
  // Buffers of three records: many stretches per bucket, interleaved in the file.
  RecordSpill spill(5, 2, 3 * 24);
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
  for (int k = 0; k < 1000; ++k) {
    const double v[2] = {k + 0.25, -k * 1e300};
    spill.add(k % 5 == 4 ? 0 : k % 5, k, 7 * k, v);
  }
  spill.finish();
  EXPECT_EQ(spill.file_bytes(), 1000u * 24u);
  for (int b = 0; b < 5; ++b) {
    RecordSpill::Cursor c(spill, b);
    for (int k = 0; k < 1000; ++k) {
      if ((k % 5 == 4 ? 0 : k % 5) != b) continue;
      ASSERT_FALSE(c.done()) << b << " " << k;
      EXPECT_EQ(c.epoch(), k);
      EXPECT_EQ(c.row(), 7 * k);
      EXPECT_EQ(c.record_values()[0], k + 0.25);
      EXPECT_EQ(c.record_values()[1], -k * 1e300);
      c.next();
    }
    EXPECT_TRUE(c.done()) << b;
  }
  EXPECT_EQ(dir.list(), std::vector<std::string>{});
}

TEST(RecordSpill, RefusesADirectoryThatCannotHoldIt) {
  suite_test::ScratchDir dir;
  TmpdirAt tmp((dir.path() / "missing").string());
  try {
    RecordSpill spill(1, 1, 4096);
    FAIL() << "no refusal";
  } catch (const text_layer::ProgramError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot make a temporary file in " + (dir.path() / "missing").string() +
                                         ": No such file or directory");
  }
}

// The calls of one loading, given to both readers.
template <typename Reader>
void load_events(Reader& into, int epochs) {
  // 23 rows; object 7 listed twice (its later row gets its records).
  std::vector<std::int32_t> objects;
  for (std::int32_t o = 1; o <= 22; ++o) objects.push_back(o * 3 % 23 + 1);
  objects.push_back(objects[4]);
  into.set_objects(objects);
  for (int k = 0; k < epochs; ++k) {
    into.add_epoch(1000.0 * k);
    for (std::size_t j = 0; j < objects.size(); ++j) {
      const std::int32_t o = objects[j];
      if (o == 5 && k >= 30) continue;                  // drops out
      if (o == 9 && k % 7 < 3) continue;                // gaps
      if (o == 11 && k > 2) continue;                   // a few records only
      if (j + 1 == objects.size() && k < 50) continue;  // the duplicate's row, from epoch 50
      const double v = 0.001 * o + 1e-6 * k;
      into.add(o, v);
      if (o == 2 && k % 10 == 0) into.add(o, -v);  // a later record in the same epoch
    }
    if (k % 4 == 0) into.add(99, 1.0);  // not in the first epoch
  }
}

struct Direct {
  SeriesHistory h;
  void set_objects(std::vector<std::int32_t> o) { h.set_objects(std::move(o)); }
  void add_epoch(double t) { h.add_epoch(t); }
  void add(std::int32_t o, double v) { h.store(o, v); }
};

struct Spilled {
  SpilledHistory s;
  void set_objects(std::vector<std::int32_t> o) { s.set_objects(std::move(o)); }
  void add_epoch(double t) { s.add_epoch(t); }
  void add(std::int32_t o, double v) { s.add(o, &v); }
};

class IntoSeries final : public spectral::RecordSink {
 public:
  explicit IntoSeries(SeriesHistory& h) : h_(h) {}
  void set_objects(std::vector<std::int32_t> o) override { h_.set_objects(std::move(o)); }
  void add_epoch(double t) override { h_.add_epoch(t); }
  void store(std::int32_t o, const double* v) override { h_.store(o, v[0]); }

 private:
  SeriesHistory& h_;
};

TEST(SpilledHistory, EveryBatchHoldsWhatTheWholeLoadingHoldsForItsRows) {
  constexpr int epochs = 700;  // rows longer than a chunk of the table
  Direct direct;
  load_events(direct, epochs);
  const auto rows = static_cast<std::int32_t>(direct.h.object_of_row.size());
  // Budgets for the buffers: one bucket, a few, one per row (4 KiB buffers).
  for (const std::uint64_t budget :
       {std::uint64_t{1} << 10, std::uint64_t{256} << 10, std::uint64_t{8} << 20}) {
    Spilled spilled{SpilledHistory(1, spectral::BatchMemory::share(budget))};
    load_events(spilled, epochs);
    spilled.s.finish();
    EXPECT_EQ(spilled.s.skipped_records(), direct.h.skipped_records);
    EXPECT_EQ(spilled.s.object_of_row(), direct.h.object_of_row);
    // Tables for one row at a time, a few rows, and all of them.
    for (const std::uint64_t tables : {std::uint64_t{0}, std::uint64_t{60} << 10, std::uint64_t{1} << 30}) {
      const std::vector<RowBatch> batches = spilled.s.plan(tables, spectral::RowCost{1, 0});
      std::int32_t next = 0;
      for (const RowBatch& b : batches) {
        ASSERT_EQ(b.first, next);
        ASSERT_GE(b.count, 1);
        next += b.count;
        SeriesHistory part;
        IntoSeries into(part);
        spilled.s.replay(b, into);
        ASSERT_EQ(part.epochs, direct.h.epochs);
        EXPECT_EQ(part.time, direct.h.time);
        EXPECT_EQ(part.skipped_records, 0);
        for (std::int32_t r = 0; r < b.count; ++r) {
          const auto whole = static_cast<std::size_t>(b.first + r);
          EXPECT_EQ(part.object_of_row[static_cast<std::size_t>(r)], direct.h.object_of_row[whole]);
          ASSERT_EQ(part.series_length[static_cast<std::size_t>(r)], direct.h.series_length[whole]);
          for (int k = 0; k < epochs; ++k)
            ASSERT_EQ(part.table.cell(r, k), direct.h.table.cell(b.first + r, k)) << whole << " " << k;
        }
      }
      EXPECT_EQ(next, rows);
      if (tables == 0) {
        EXPECT_EQ(batches.size(), static_cast<std::size_t>(rows));
      } else if (tables == std::uint64_t{1} << 30) {
        EXPECT_EQ(batches.size(), 1u);
      } else {
        EXPECT_GT(batches.size(), 2u);
        EXPECT_LT(batches.size(), static_cast<std::size_t>(rows));
      }
    }
  }
}

TEST(RowCost, CoversWhatARowsTableTakes) {
  // (values, runs): a row stored in `runs` stretches of equal length.
  const std::vector<std::pair<int, int>> cases = {{1, 1},    {8, 1},    {9, 1},     {520, 1},
                                                  {5100, 1}, {5100, 7}, {100, 100}, {3000, 1500}};
  for (const auto& [values, runs] : cases) {
    spectral::SeriesTable one(1);
    const int per_run = values / runs;
    int epoch = 0;
    for (int r = 0; r < runs; ++r) {
      for (int j = 0; j < per_run; ++j) one.store(0, epoch++, 1.0);
      ++epoch;  // a gap ends the run
    }
    const std::size_t cost = spectral::RowCost{1, 0}.bytes(per_run * runs, runs);
    EXPECT_GE(cost, one.stored_bytes()) << values << " " << runs;
  }
}

}  // namespace
