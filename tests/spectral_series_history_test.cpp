// The loaded history's tables: rows by first-epoch order whatever the object
// numbers, cells 0 until written, series lengths, and rows read back across
// the table's epoch blocks.
#include <gtest/gtest.h>

#include <vector>

#include "spectral/series_history.hpp"

namespace {

using spectral::RowIndex;
using spectral::SeriesHistory;

TEST(RowIndex, MapsNumbersToRowsDenseOrSparse) {
  const std::vector<std::vector<std::int32_t>> first_epochs = {
      {7, 3, 12, 5}, {0, -5, 4999, 5000}, {-2147483647 - 1, 2147483647, 0, 1}};
  for (const auto& objects : first_epochs) {
    const RowIndex index(objects);
    for (std::size_t j = 0; j < objects.size(); ++j) {
      EXPECT_EQ(index.row_of(objects[j]), static_cast<std::int32_t>(j));
    }
    EXPECT_EQ(index.row_of(6), RowIndex::no_row);
    EXPECT_EQ(index.row_of(-1), RowIndex::no_row);
  }
}

TEST(RowIndex, ObjectListedTwiceMapsToItsLaterRow) {
  const std::vector<std::int32_t> objects = {4, 9, 4};
  EXPECT_EQ(RowIndex(objects).row_of(4), 2);
}

TEST(SeriesHistory, StoresCellsAndLengthsAcrossBlocks) {
  SeriesHistory h;
  h.set_objects({10, 20, 30});
  const int epochs = 3 * spectral::SeriesTable::block_epochs + 5;
  for (int k = 0; k < epochs; ++k) {
    h.add_epoch(100.0 + k);
    h.store(10, k + 0.5);
    if (k % 3 != 0 && k < 40) h.store(20, -k);  // gaps, and a drop-out after 39
    if (k == 2) {  // a later record in the same epoch overwrites
      h.store(30, 1.0);
      h.store(30, 2.0);
    }
    h.store(99, 1.0);                                 // not in the first epoch
  }
  EXPECT_EQ(h.epochs, epochs);
  EXPECT_EQ(h.skipped_records, epochs);
  EXPECT_EQ(h.series_length, (std::vector<std::int32_t>{epochs, 39, 3}));
  EXPECT_EQ(h.time[0], 100.0);
  EXPECT_EQ(h.time[static_cast<std::size_t>(epochs - 1)], 100.0 + epochs - 1);

  std::vector<double> row(static_cast<std::size_t>(epochs), -7.0);
  h.table.copy_row(0, epochs, row.data());
  for (int k = 0; k < epochs; ++k) EXPECT_EQ(row[k], k + 0.5) << k;
  h.table.copy_row(1, 39, row.data());
  for (int k = 0; k < 39; ++k) EXPECT_EQ(row[k], k % 3 != 0 ? -k : 0.0) << k;
  h.table.copy_row(2, 3, row.data());
  EXPECT_EQ(row[0], 0.0);
  EXPECT_EQ(row[1], 0.0);
  EXPECT_EQ(row[2], 2.0);
}

TEST(SeriesHistory, SingleEpochLeavesTheSecondTimeZero) {
  SeriesHistory h;
  h.set_objects({1});
  h.add_epoch(40.0);
  ASSERT_GE(h.time.size(), 2u);
  EXPECT_EQ(h.time[1], 0.0);
}

}  // namespace
