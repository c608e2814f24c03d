// An open unit: a file or standard stream with its own buffer. Input keeps
// the read position, the line number and the end-of-file flag; output keeps
// the records not yet written out.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "text_layer.hpp"

namespace suite {

struct TextLayer::Unit {
  int number = 0;
  std::string name;       // file name; empty for standard input and output
  int fd = -1;
  bool reading = false;
  bool standard = false;  // standard input or output: stays connected

  // Input.
  std::vector<char> buf;
  std::size_t pos = 0, end = 0;
  bool source_done = false;  // the system reported the end of the data
  bool eof_flag = false;     // a read met the end of the file
  long line = 1;             // line of the read position, from 1

  // Output not yet written out.
  std::string pending;

  // Makes at least `want` bytes available from the read position, unless
  // the data ends first; returns how many are available.
  std::size_t fill(std::size_t want) {
    std::size_t have = end - pos;
    if (have >= want || source_done) return have;
    // Never wait at a console for more than it has already given.
    if (standard && have > 0) return have;
    if (pos > 0) {
      std::memmove(buf.data(), buf.data() + pos, have);
      end = have;
      pos = 0;
    }
    while (end - pos < want && !source_done) {
      if (end == buf.size()) buf.resize(buf.size() * 2);
      ssize_t got = ::read(fd, buf.data() + end, buf.size() - end);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw TextError(ErrorKind::read_failed, number, name, 0, std::strerror(errno));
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
    std::size_t done = 0;
    while (done < pending.size()) {
      ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        pending.erase(0, done);
        return err;
      }
      done += static_cast<std::size_t>(n);
    }
    pending.clear();
    return 0;
  }
};

}  // namespace suite
