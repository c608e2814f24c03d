// The unit operations of a bulk reader (the history's converter of regular
// lines): the read position and buffered data of an input unit, reads at
// any offset that leave the position alone, the file's size, and records
// taken past the read position.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "text/text_layer.hpp"
#include "unit_stream.hpp"

namespace text_layer {

TextLayer::InputWindow TextLayer::input_window(int unit, std::size_t want) {
  last_was_read_ = true;
  any_formatted_ = true;
  format_in_force_ = "list io";
  Unit& u = input(unit);
  InputWindow w;
  if (!u.eof_flag) {
    const std::size_t have = u.fill(want);
    w.data = std::string_view(u.buf.data() + u.pos, have);
  }
  w.offset = u.dropped + u.pos;
  w.line = u.line;
  return w;
}

// Reads (large ones), not a memory map: a file that shrinks under a map
// ends the run with SIGBUS where its pages are touched, while a read just
// comes back short and the reader meets the end of the file.
long TextLayer::read_at(int unit, std::uint64_t offset, char* to, std::size_t bytes) const {
  const Unit* u = find(unit);
  if (!u || !u->reading) return -1;
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t got = ::pread(u->fd, to + done, bytes - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

std::uint64_t TextLayer::input_size(int unit) const {
  const Unit* u = find(unit);
  struct stat st;
  if (!u || !u->reading || ::fstat(u->fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

void TextLayer::take_input(int unit, std::uint64_t bytes, long lines, std::size_t values) {
  values_given_ = values;
  last_was_read_ = true;
  any_formatted_ = true;
  format_in_force_ = "list io";
  Unit& u = input(unit);
  if (bytes <= u.end - u.pos) {
    u.pos += static_cast<std::size_t>(bytes);
  } else {
    // Past the buffered data: the next fill reads from there.
    u.dropped += u.pos + bytes;
    u.pos = u.end = 0;
    u.source_done = false;
    u.seek_pending = true;
  }
  u.line += lines;
}

}  // namespace text_layer
