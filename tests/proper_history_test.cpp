// properfreq's tables of the history: the line search's row rules (first
// epoch's objects, others skipped and counted, a later record in the same
// epoch replacing the earlier one), the marks of the epochs with a record
// (runs, on every pattern), memory that does not grow with empty epochs,
// the epoch limit, and the vectors of each record.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "text/text_error.hpp"

#include "proper/proper_history.hpp"

namespace {

orbit_history::ElementSet elements(double a, double e, double i, double node, double argper) {
  return {a, e, i, node, argper, 0.0};
}

TEST(ProperHistory, KeepsTheRecordsOfTheFirstEpochsObjectsOnTheirOwnEpochs) {
  proper::ProperHistory h;
  h.set_objects({10, 20, 30});
  const int epochs = 70;
  for (int e = 0; e < epochs; ++e) {
    h.add_epoch(1000.0 * e);
    h.store(10, elements(2.5, 0.1, 5.0, 350.0, 20.0 + e));
    if (e % 3 != 0 && e < 66) h.store(20, elements(3.0, 0.2, 10.0, 90.0, 0.0));  // gaps, none after 65
    if (e == 2) {
      h.store(30, elements(1.0, 0.3, 1.0, 0.0, 0.0));
      h.store(30, elements(2.0, 0.4, 2.0, 0.0, 0.0));  // replaces the first
    }
    h.store(99, elements(1.0, 0.1, 1.0, 0.0, 0.0));  // not in the first epoch
  }
  EXPECT_EQ(h.time.size(), static_cast<std::size_t>(epochs));
  EXPECT_EQ(h.skipped_records, epochs);
  EXPECT_EQ(h.series_length, (std::vector<std::int32_t>{epochs, 66, 3}));
  for (int e = 0; e < epochs; ++e) {
    EXPECT_TRUE(h.has_record(0, e));
    EXPECT_EQ(h.has_record(1, e), e % 3 != 0 && e < 66) << e;
    EXPECT_EQ(h.has_record(2, e), e == 2) << e;
  }
  // node 350 + argper 20 at epoch 0: varpi = 370 degrees, k = e cos 10.
  EXPECT_EQ(h.k.cell(0, 0), 0.1 * std::cos((350.0 + 20.0) * 0.017453292519943295));
  EXPECT_NEAR(h.h.cell(0, 0), 0.1 * std::sin(10.0 * 0.017453292519943295), 1e-16);
  // i = 10, node = 90: q = 0 up to rounding, p = 10 degrees.
  EXPECT_NEAR(h.q.cell(1, 1), 0.0, 1e-15);
  EXPECT_EQ(h.p.cell(1, 1), 10.0);
  EXPECT_EQ(h.a.cell(2, 2), 2.0);
  EXPECT_EQ(h.k.cell(2, 2), 0.4);
}

TEST(ProperHistory, MarksTheEpochsOfEveryPatternOfRecords) {
  // Runs of every length, gaps of every length, repeated records, against
  // the marks written down as they are stored.
  std::mt19937 random(3);
  proper::ProperHistory h;
  h.set_objects({1, 2, 3, 4});
  const int epochs = 3000;
  std::vector<std::vector<bool>> expected(4, std::vector<bool>(epochs, false));
  for (int e = 0; e < epochs; ++e) {
    h.add_epoch(e);
    for (int r = 0; r < 4; ++r) {
      if (static_cast<int>(random() % 8) < 2 * r + 1) continue;  // row r misses more epochs
      h.store(r + 1, elements(2.0, 0.1, 1.0, 0.0, e));
      if (random() % 5 == 0) h.store(r + 1, elements(2.0, 0.2, 1.0, 0.0, e));
      expected[r][e] = true;
    }
  }
  for (int r = 0; r < 4; ++r) {
    int last = -1;
    for (int e = 0; e < epochs; ++e) {
      EXPECT_EQ(h.has_record(r, e), expected[r][e]) << r << " " << e;
      if (expected[r][e]) last = e;
    }
    EXPECT_EQ(h.series_length[r], last + 1);
  }
}

TEST(ProperHistory, EmptyEpochsCostTheirTimeAlone) {
  // 4100 objects with a record in the first epoch, then a million epochs
  // without records: the store's own count of its bytes, against the 513 MB
  // of a mark per object and epoch.
  proper::ProperHistory h;
  std::vector<std::int32_t> objects;
  for (int j = 1; j <= 4100; ++j) objects.push_back(j);
  h.set_objects(objects);
  h.add_epoch(0);
  for (int j = 1; j <= 4100; ++j) h.store(j, elements(2.5, 0.1, 5.0, 10.0, 20.0));
  const std::size_t before = h.stored_bytes();
  const int empty = 1'000'000;
  for (int e = 1; e <= empty; ++e) h.add_epoch(e);
  EXPECT_LE(h.stored_bytes() - before, 2 * sizeof(double) * empty);  // the times, with room to grow
  EXPECT_LE(before, 4100u * 1024u);
  EXPECT_TRUE(h.has_record(4099, 0));
  EXPECT_FALSE(h.has_record(4099, empty));
}

TEST(ProperHistory, RefusesMoreEpochsThanItsLimit) {
  // The limit, 2^31 - 1 epochs for the 32-bit epoch numbers, lowered.
  EXPECT_EQ(proper::ProperHistory::max_epochs, 2147483647);
  proper::ProperHistory h(5);
  h.set_objects({1});
  for (int e = 0; e < 5; ++e) h.add_epoch(e);
  try {
    h.add_epoch(5);
    ADD_FAILURE() << "a sixth epoch accepted";
  } catch (const text_layer::ProgramError& e) {
    EXPECT_EQ(std::string(e.what()), "the history holds more than 5 epochs");
  }
  EXPECT_EQ(h.time.size(), 5u);
}

}  // namespace
