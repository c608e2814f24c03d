// Whole-line reading of both dialects on any file, line after line to the
// end. Properties: each call consumes exactly one line (a line feed ends it,
// a carriage return before it is dropped, a last line without one is still
// a line) and gives the 50 characters its dialect takes; the end of the file
// is the only error; memory does not grow with the length of a line.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "text/text_layer.hpp"

using namespace text_layer;

namespace {

std::string expected_text(std::string_view line, Dialect d) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string text;
  if (d == Dialect::compact) {
    if (line.size() > 26) text = std::string(line.substr(26, 50));
  } else {
    std::string_view head = line.substr(0, 76);
    text = std::string(head.size() > 50 ? head.substr(head.size() - 50) : head);
  }
  text.resize(50, ' ');
  return text;
}

void read_all(std::string_view file, Dialect d) {
  TextLayer io(d);
  std::size_t at = 0;
  try {
    io.open_existing(1, "input.txt");
    for (;;) {
      const std::string text = io.read_text_line(1);
      suite_fuzz::require(at < file.size(), "a line read past the end of the file");
      std::size_t nl = file.find('\n', at);
      const std::size_t stop = nl == std::string_view::npos ? file.size() : nl;
      suite_fuzz::require(text == expected_text(file.substr(at, stop - at), d),
                          "a header text of the wrong columns");
      at = nl == std::string_view::npos ? file.size() + 1 : nl + 1;
    }
  } catch (const TextError& e) {
    suite_fuzz::require(e.kind == ErrorKind::end_in_text_line || e.kind == ErrorKind::end_at_start,
                        "a header line read that ends in anything but the end of the file");
    suite_fuzz::require(at >= file.size(), "the end of the file met before its last line");
    suite_fuzz::check_read_error(io, e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  suite_fuzz::write_input("input.txt", file);
  const std::size_t before = suite_fuzz::live_bytes();
  suite_fuzz::reset_peak();
  read_all(file, Dialect::compact);
  read_all(file, Dialect::wide);
  // The unit's buffer and the texts; nothing that grows with a line.
  suite_fuzz::require(suite_fuzz::peak_bytes() - before <= (std::size_t{1} << 20) + 8192,
                      "memory that grows with the length of a header line");
  return 0;
}
