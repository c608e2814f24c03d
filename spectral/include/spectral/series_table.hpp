// Every object's series, one row per object of the first epoch, each cell 0
// until written. Memory follows the records actually stored, not rows x
// epochs: a row keeps its values in chunks, with one run per stretch of
// consecutive epochs that hold records of the row, so that epochs without
// records of a row (however many) cost that row nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace spectral {

class SeriesTable {
 public:
  // A row's first chunk is small (most rows of a sparse history hold few
  // values); the others hold chunk_values each.
  static constexpr std::int64_t first_chunk_values = 8;
  static constexpr std::int64_t chunk_values = 512;

  explicit SeriesTable(std::int32_t rows = 0);

  std::int32_t rows() const { return static_cast<std::int32_t>(rows_.size()); }

  // Stores the value of a record of `row` at `epoch` (0-based). The epochs
  // of one row come in non-decreasing order; a later value at the same
  // epoch overwrites the earlier one.
  void store(std::int32_t row, std::int64_t epoch, double value) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (epoch == r.last_epoch + 1 && r.next != r.chunk_end) {  // the next epoch, room in the chunk
      *r.next++ = value;
      ++r.size;
      r.last_epoch = epoch;
      return;
    }
    store_elsewhere(r, epoch, value);
  }

  // The value at (row, epoch): 0 where the row holds no record.
  double cell(std::int32_t row, std::int64_t epoch) const;

  // Copies epochs 0..count-1 of a row into out, 0 where it holds no record.
  void copy_row(std::int32_t row, std::int32_t count, double* out) const;

  // Bytes held for the cells, chunks and runs of every row.
  std::size_t stored_bytes() const;

 private:
  // A stretch of consecutive epochs from `first`, whose values start at
  // value number `start` of the row.
  struct Run {
    std::int64_t first;
    std::int64_t start;
  };
  struct Row {
    std::vector<Run> runs;
    std::vector<std::unique_ptr<double[]>> chunks;
    std::int64_t size = 0;  // values stored
    // The common store in a few steps: the epoch of the last value stored,
    // and the room left after it in its chunk.
    std::int64_t last_epoch = -2;
    double* next = nullptr;
    double* chunk_end = nullptr;
  };

  static double value_at(const Row& r, std::int64_t j);
  static void append(Row& r, double value);
  static void store_elsewhere(Row& r, std::int64_t epoch, double value);

  std::vector<Row> rows_;
};

}  // namespace spectral
