// properfreq's tables of the history: the line search's row rules (first
// epoch's objects, others skipped and counted, a later record in the same
// epoch replacing the earlier one), the marks of the epochs with a record
// across the tables' blocks, and the vectors of each record.
#include <gtest/gtest.h>

#include <cmath>

#include "proper/proper_history.hpp"

namespace {

orbit_history::ElementSet elements(double a, double e, double i, double node, double argper) {
  return {a, e, i, node, argper, 0.0};
}

TEST(ProperHistory, KeepsTheRecordsOfTheFirstEpochsObjectsOnTheirOwnEpochs) {
  proper::ProperHistory h;
  h.set_objects({10, 20, 30});
  const int epochs = 70;  // past a block of 16 epochs and a word of 64 marks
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

}  // namespace
