// The loaded history's tables: rows by first-epoch order whatever the object
// numbers, cells 0 until written, series lengths, and rows read back across
// the table's chunks; memory that follows the records stored; the epoch
// counter's limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "spectral/series_history.hpp"
#include "text/text_error.hpp"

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
  const int epochs = 3 * spectral::SeriesTable::chunk_values + 5;
  for (int k = 0; k < epochs; ++k) {
    h.add_epoch(100.0 + k);
    h.store(10, k + 0.5);
    if (k % 3 != 0 && k < 40) h.store(20, -k);  // gaps, and a drop-out after 39
    if (k == 2) {                               // a later record in the same epoch overwrites
      h.store(30, 1.0);
      h.store(30, 2.0);
    }
    h.store(99, 1.0);  // not in the first epoch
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

// 20 000 objects in the first epoch, then 20 000 epochs without records: the
// table holds 20 000 values, not 20 000 x 20 000 cells.
TEST(SeriesHistory, EmptyEpochsCostNoCells) {
  SeriesHistory h;
  std::vector<std::int32_t> objects(20000);
  for (std::size_t j = 0; j < objects.size(); ++j) objects[j] = static_cast<std::int32_t>(j + 1);
  h.set_objects(objects);
  h.add_epoch(0.0);
  for (std::int32_t object : objects) h.store(object, 0.25);
  for (int k = 0; k < 20000; ++k) h.add_epoch(1.0 + k);
  h.store(5, 3.0);  // one record at the very end
  EXPECT_LT(h.table.stored_bytes(), std::size_t{8} << 20);
  EXPECT_EQ(h.series_length[4], 20001);
  EXPECT_EQ(h.table.cell(4, 0), 0.25);
  EXPECT_EQ(h.table.cell(4, 1), 0.0);
  EXPECT_EQ(h.table.cell(4, 20000), 3.0);
  std::vector<double> row(20001, -1.0);
  h.table.copy_row(4, 20001, row.data());
  EXPECT_EQ(row[0], 0.25);
  EXPECT_EQ(row[19999], 0.0);
  EXPECT_EQ(row[20000], 3.0);
}

// Cells read one by one agree with the row copy, across runs and chunks.
TEST(SeriesTable, CellsAgreeWithTheRowCopy) {
  spectral::SeriesTable t(2);
  std::vector<double> want(3000, 0.0);
  for (int k = 0; k < 3000; ++k) {
    if (k % 7 == 3 || (k > 600 && k < 1900)) {
      t.store(1, k, k * 0.5);
      want[static_cast<std::size_t>(k)] = k * 0.5;
    }
  }
  std::vector<double> row(3000, -1.0);
  t.copy_row(1, 3000, row.data());
  for (int k = 0; k < 3000; ++k) {
    ASSERT_EQ(row[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]) << k;
    ASSERT_EQ(t.cell(1, k), want[static_cast<std::size_t>(k)]) << k;
  }
  t.copy_row(0, 3000, row.data());
  for (double v : row) ASSERT_EQ(v, 0.0);
}

// The epoch counter stops at the largest count its 32-bit form can show.
TEST(SeriesHistory, EpochCountBeyondThirtyTwoBitsIsRefused) {
  SeriesHistory h;
  h.set_objects({1});
  h.epochs = std::numeric_limits<std::int32_t>::max();
  EXPECT_THROW(h.add_epoch(1.0), text_layer::ProgramError);
  EXPECT_EQ(h.epochs, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
