// What every fuzz target shares: the input handed to the text layer as a
// file of a scratch directory, the classification of the errors the layer
// may raise, and a count of the bytes held on the heap, so that a target can
// hold memory to a bound of its input's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_layer.hpp"

namespace suite_fuzz {

// Writes `content` to `name` in the scratch directory the target runs in
// (the working directory, set up on the first call).
void write_input(const std::string& name, std::string_view content);

// Stops the run with a message when a property fails (libFuzzer records the
// input that made it fail).
[[noreturn]] void property_failed(std::string_view what);
inline void require(bool ok, std::string_view what) {
  if (!ok) property_failed(what);
}

// The errors a read of text may end in: the reader's classifications of the
// dialect (end of file, malformed number, repeat counts, integer range).
bool is_read_classification(text_layer::ErrorKind kind, text_layer::Dialect dialect);

// Checks a read error: one of the classifications, and a report of the
// dialect's shape (four or three lines for compact, two for wide, plus at
// most one hint line).
void check_read_error(const text_layer::TextLayer& io, const text_layer::TextError& e);

// Bytes now held through operator new, and the most held since the last
// reset_peak().
std::size_t live_bytes();
std::size_t peak_bytes();
void reset_peak();

// Input split at its first byte 0: the part before and the rest.
struct SplitInput {
  std::string_view head, rest;
};
SplitInput split_at_nul(const std::uint8_t* data, std::size_t size);

}  // namespace suite_fuzz
