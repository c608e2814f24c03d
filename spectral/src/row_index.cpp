#include "spectral/row_index.hpp"

#include <algorithm>

namespace spectral {

RowIndex::RowIndex(std::span<const std::int32_t> object_of_row) {
  if (object_of_row.empty()) return;
  const auto [lo, hi] = std::minmax_element(object_of_row.begin(), object_of_row.end());
  const std::int64_t range = std::int64_t{*hi} - *lo + 1;
  // A dense table only while it costs a few slots per object.
  dense_ = range <= 4 * static_cast<std::int64_t>(object_of_row.size()) + 4096;
  if (dense_) {
    low_ = *lo;
    table_.assign(static_cast<std::size_t>(range), no_row);
  } else {
    map_.reserve(object_of_row.size());
  }
  for (std::size_t j = 0; j < object_of_row.size(); ++j) {
    const std::int32_t row = static_cast<std::int32_t>(j);
    if (dense_) {
      table_[static_cast<std::size_t>(std::int64_t{object_of_row[j]} - low_)] = row;
    } else {
      map_[object_of_row[j]] = row;
    }
  }
}

}  // namespace spectral
