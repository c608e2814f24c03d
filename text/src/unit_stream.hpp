// An open unit: a file or standard stream with its own buffer. Input keeps
// the read position, the line number and the end-of-file flag; output keeps
// the records not yet written out.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_layer.hpp"

namespace text_layer {

// Writes all of `text` to the descriptor; returns 0 or the system's error
// number, with `written` telling how much went out.
inline int write_all(int fd, const char* text, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, text + written, size - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

// A message on standard error, as far as the system takes it.
inline void write_standard_error(std::string_view text) {
  std::size_t written;
  write_all(STDERR_FILENO, text.data(), text.size(), written);
}

struct TextLayer::Unit {
  int number = 0;
  std::string name;  // file name; empty for standard input and output
  int fd = -1;
  bool reading = false;
  bool standard = false;  // standard input or output: stays connected

  // Input.
  std::vector<char> buf;
  std::size_t pos = 0, end = 0;
  bool source_done = false;   // the system reported the end of the data
  bool eof_flag = false;      // a read met the end of the file
  long line = 1;              // line of the read position, from 1
  std::uint64_t dropped = 0;  // bytes of the file before buf[0]
  bool seek_pending = false;  // read the file from `dropped` on next (records were taken past the buffer)

  // Output not yet written out, when output was last written out and when
  // the last record came (monotonic milliseconds), so that a run passes its
  // lines on at least once a second, and a slow run every line.
  std::string pending;
  std::int64_t written_out_at = 0;
  std::int64_t last_put_at = 0;
  bool timed_write_failed = false;  // a write-out for the time met an error

  // Makes at least `want` bytes available from the read position, unless
  // the data ends first; returns how many are available.
  std::size_t fill(std::size_t want) {
    std::size_t have = end - pos;
    if (have >= want || source_done) return have;
    // Never wait at a console for more than it has already given.
    if (standard && have > 0) return have;
    if (pos > 0) {
      dropped += pos;
      std::memmove(buf.data(), buf.data() + pos, have);
      end = have;
      pos = 0;
    }
    if (seek_pending) {
      if (::lseek(fd, static_cast<off_t>(dropped + end), SEEK_SET) < 0)
        throw TextError(ErrorKind::read_failed, number, name, {.os_error = errno});
      seek_pending = false;
    }
    while (end - pos < want && !source_done) {
      if (end == buf.size()) buf.resize(buf.size() * 2);
      ssize_t got = ::read(fd, buf.data() + end, buf.size() - end);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw TextError(ErrorKind::read_failed, number, name, {.os_error = errno});
      }
      if (got == 0) source_done = true;
      end += static_cast<std::size_t>(got);
      // A console delivers a line at a time: take what came.
      if (standard && got > 0) break;
    }
    return end - pos;
  }

  // Writes out the pending output; returns 0 or the system's error number.
  int write_out() {
    std::size_t done;
    const int err = write_all(fd, pending.data(), pending.size(), done);
    pending.erase(0, done);
    return err;
  }
};

}  // namespace text_layer
