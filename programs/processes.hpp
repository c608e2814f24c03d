// The processes a run is shared among. In the ordinary build, one: the run
// goes as it always did. In the MPI build (`make mpi`, build-mpi/bin), the
// ranks that mpirun starts: each reads the whole history, analyses its own
// range of rows, and the first rank writes every file and the console in
// row order; the other ranks write nothing anywhere (their standard output
// and error go to /dev/null), so that what is written is what one process
// writes, errors included.
#pragma once

#include "spectral/process_share.hpp"

namespace programs {

class Processes {
 public:
  // In the MPI build, starts MPI (which may take its own arguments out).
  Processes(int& argc, char**& argv);
  // Ends MPI after the run.
  ~Processes();
  Processes(const Processes&) = delete;
  Processes& operator=(const Processes&) = delete;

  // The run's share among several processes, or nullptr for one.
  const spectral::ProcessLink* link() const { return link_.share.parts > 1 ? &link_ : nullptr; }

 private:
  spectral::ProcessLink link_;
};

}  // namespace programs
