// The end of a run by SIGINT or SIGTERM: what the units hold is written out
// and the run ends with status 128 + the signal's number (130, 143), so that
// an interrupted run keeps every record it had finished.
#pragma once

namespace text_layer {

class TextLayer;

namespace interruption {

// Takes SIGINT and SIGTERM for the run of `layer` (unless they are ignored,
// as for a job started in the background); remove() gives them back.
void install(TextLayer& layer) noexcept;
void remove() noexcept;

// A stretch in which the main thread changes the units or their output. A
// signal that arrives meanwhile ends the run when the stretch is over; one
// that arrives outside ends it at once.
class UnitChange {
 public:
  UnitChange() noexcept;
  ~UnitChange();
  UnitChange(const UnitChange&) = delete;
  UnitChange& operator=(const UnitChange&) = delete;
};

}  // namespace interruption
}  // namespace text_layer
