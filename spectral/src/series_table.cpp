#include "spectral/series_table.hpp"

#include <algorithm>

namespace spectral {

void SeriesTable::grow_to(std::int32_t count) {
  if (count <= epochs_) return;
  const std::size_t needed = static_cast<std::size_t>((count + block_epochs - 1) / block_epochs);
  while (blocks_.size() < needed) {
    blocks_.push_back(std::make_unique<double[]>(static_cast<std::size_t>(rows_) * block_epochs));
  }
  epochs_ = count;
}

void SeriesTable::copy_row(std::int32_t row, std::int32_t count, double* out) const {
  for (std::int32_t k = 0; k < count; k += block_epochs) {
    const double* src = &blocks_[static_cast<std::size_t>(k / block_epochs)]
                                [static_cast<std::size_t>(row) * block_epochs];
    std::copy(src, src + std::min(block_epochs, count - k), out + k);
  }
}

}  // namespace spectral
