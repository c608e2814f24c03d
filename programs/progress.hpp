// A progress line for the long runs (driftcurve's steps, levelgrid's blocks,
// the objects of eccpeaks and incpeaks): one line on standard error, redrawn
// in place at most ten times a second and cleared at the end of the run.
// It is drawn only when standard error is a terminal and SECULAR_NO_PROGRESS
// is unset, and, for a program that writes console lines, only when standard
// output is not that same terminal; otherwise every call does nothing, so
// files, pipes and tests see exactly the programs' own output.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace programs {

enum class Console {
  silent,  // the program writes nothing on standard output
  lines    // it writes lines there, which the progress line must not cut into
};

class Progress {
 public:
  // A phase without a count yet ("reading orbitas.sal"), its time redrawn
  // by a thread of its own until the count starts.
  Progress(std::string_view program, std::string_view phase, Console console);
  // A count of `total` items named `what` ("steps").
  Progress(std::string_view program, std::string_view what, long total, Console console);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Starts counting `total` items named `what` from 0.
  void count(std::string_view what, long total);
  // `done` items of the count are finished; when all are, the line is cleared.
  void advance(long done);
  // Erases the line (the next advance draws it again), for a message that
  // is to stand on a line of its own.
  void clear();

 private:
  void draw(std::string_view text);
  void stop_ticker();

  bool shown_ = false;  // drawing at all
  bool drawn_ = false;  // something is on the line
  std::string program_, what_;
  long total_ = 0;
  std::chrono::steady_clock::time_point start_, last_;
  std::thread ticker_;  // redraws the phase's time
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};

// Whether a progress line would be drawn for a program of this kind.
bool progress_wanted(Console console);

// Erases the progress line being drawn, if any: call it before writing a
// notice on standard error in the middle of a run.
void clear_progress_line();

}  // namespace programs
