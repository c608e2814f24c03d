// Every object's series, one row per object of the first epoch and one cell
// per epoch, all cells 0 until written. The number of epochs is known only
// when the history has been read, so the table grows by blocks of epochs:
// memory stays at about rows x epochs x 8 bytes, and nothing is ever copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace spectral {

class SeriesTable {
 public:
  static constexpr std::int32_t block_epochs = 16;

  explicit SeriesTable(std::int32_t rows = 0) : rows_(rows) {}

  std::int32_t rows() const { return rows_; }
  std::int32_t epochs() const { return epochs_; }

  // Makes room for epochs 0..count-1 (0-based), new cells 0.
  void grow_to(std::int32_t count);

  double& cell(std::int32_t row, std::int32_t epoch) {
    return blocks_[static_cast<std::size_t>(epoch / block_epochs)]
                  [static_cast<std::size_t>(row) * block_epochs + epoch % block_epochs];
  }
  double cell(std::int32_t row, std::int32_t epoch) const {
    return blocks_[static_cast<std::size_t>(epoch / block_epochs)]
                  [static_cast<std::size_t>(row) * block_epochs + epoch % block_epochs];
  }

  // Copies epochs 0..count-1 of a row into out.
  void copy_row(std::int32_t row, std::int32_t count, double* out) const;

 private:
  std::int32_t rows_ = 0;
  std::int32_t epochs_ = 0;
  // Block b holds epochs b*block_epochs.. for every row, row-major, so that a
  // row's cells of one block lie together.
  std::vector<std::unique_ptr<double[]>> blocks_;
};

}  // namespace spectral
