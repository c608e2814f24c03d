#include "load_history.hpp"

#include <algorithm>

#include "history.hpp"

namespace suite {

void load_history(TextLayer& io, SeriesValue value, SeriesHistory& history) {
  // First pass: the first epoch record, read without end detection (a
  // history without epochs is an input error), and its objects.
  open_history(io);
  skip_history_header(io);
  EpochBlock first;
  read_epoch_record(io, first, /*end_detection=*/false);
  std::vector<std::int32_t> objects;
  objects.reserve(static_cast<std::size_t>(std::max(first.n, 0)));
  for (std::int32_t j = 0; j < first.n; ++j) objects.push_back(read_object_record(io).number);
  close_history(io);
  history.set_objects(std::move(objects));

  // Second pass: every epoch, also one without records, takes the next
  // column; a later record of an object in the same epoch overwrites.
  open_history(io);
  skip_history_header(io);
  EpochBlock block;
  while (read_epoch_record(io, block)) {
    history.add_epoch(block.t);
    for (std::int32_t j = 0; j < block.n; ++j) {
      const ObjectElements rec = read_object_record(io);
      history.store(rec.number, value(rec.elements));
    }
  }
  close_history(io);
}

}  // namespace suite
