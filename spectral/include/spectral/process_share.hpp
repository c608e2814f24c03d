// A run shared among processes (the ranks of an MPI run): which rows this
// process analyses, and how the results of the others reach the first
// process, which alone writes the console and the files. Every process
// reads the whole history (the same reads and the same errors), keeps the
// records of its own rows and analyses them; the first writes its rows'
// results, then those of process 1, 2, ... in turn: row order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "spectral/analyse_object.hpp"
#include "spectral/batched_history.hpp"

namespace spectral {

struct ProcessLink {
  RowShare share;
  // Process part > 0: hands its results, in row order, to the first.
  std::function<void(const std::string& bytes)> send_to_first;
  // The first process: the results of process `part` (1 .. parts - 1),
  // waiting for them.
  std::function<std::string(int part)> receive_from;
};

// An object's report as bytes, and back: the same values, bit for bit.
void append_report(std::string& out, const ObjectReport& report);
std::vector<ObjectReport> reports_from(std::string_view bytes);

}  // namespace spectral
