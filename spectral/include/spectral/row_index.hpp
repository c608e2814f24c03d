// Object number -> row of the first epoch. Object numbers may take any 32-bit
// value; a dense table is used when the numbers of the first epoch lie close
// together, a hash map otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace spectral {

class RowIndex {
 public:
  static constexpr std::int32_t no_row = -1;

  RowIndex() = default;
  // Rows in the order of `object_of_row`; an object listed twice maps to its
  // later row.
  explicit RowIndex(std::span<const std::int32_t> object_of_row);

  std::int32_t row_of(std::int32_t object) const {
    if (dense_) {
      const std::int64_t slot = std::int64_t{object} - low_;
      if (slot < 0 || slot >= static_cast<std::int64_t>(table_.size())) return no_row;
      return table_[static_cast<std::size_t>(slot)];
    }
    const auto it = map_.find(object);
    return it == map_.end() ? no_row : it->second;
  }

 private:
  bool dense_ = true;
  std::int64_t low_ = 0;
  std::vector<std::int32_t> table_;
  std::unordered_map<std::int32_t, std::int32_t> map_;
};

}  // namespace spectral
