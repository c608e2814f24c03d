#include "progress.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace programs {

namespace {

using clock = std::chrono::steady_clock;

constexpr auto redraw_interval = std::chrono::milliseconds(100);

// The line being drawn, for clear_progress_line; one at a time.
Progress* active = nullptr;

bool same_terminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

void put(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, s.data(), s.size());
    if (n <= 0) return;  // a progress line is never worth an error
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string seconds_text(double s) {
  const long whole = static_cast<long>(s + 0.5);
  if (whole < 120) return std::to_string(whole) + " s";
  if (whole < 7200) return std::to_string(whole / 60) + " min";
  return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

}  // namespace

bool progress_wanted(Console console) {
  if (std::getenv("SECULAR_NO_PROGRESS") != nullptr) return false;
  if (!::isatty(STDERR_FILENO)) return false;
  if (console == Console::lines && ::isatty(STDOUT_FILENO) && same_terminal(STDOUT_FILENO, STDERR_FILENO))
    return false;
  return true;
}

Progress::Progress(std::string_view program, std::string_view phase, Console console)
    : shown_(progress_wanted(console)), program_(program), start_(clock::now()), last_(start_) {
  if (!shown_) return;
  draw(std::string(phase) + " ...");
  try {
    ticker_ = std::thread([this, text = std::string(phase)] {
      std::unique_lock lock(mutex_);
      while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop_; }))
        draw(text + " ... " + seconds_text(std::chrono::duration<double>(clock::now() - start_).count()));
    });
  } catch (const std::system_error&) {
    // No thread to be had (a limit of memory or processes): the phase is
    // shown without its time.
  }
}

void Progress::stop_ticker() {
  if (!ticker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  ticker_.join();
}

Progress::Progress(std::string_view program, std::string_view what, long total, Console console)
    : shown_(progress_wanted(console)), program_(program) {
  count(what, total);
}

Progress::~Progress() {
  stop_ticker();
  clear();
  if (active == this) active = nullptr;
}

void Progress::clear() {
  if (drawn_) put("\r\x1b[K");
  drawn_ = false;
}

void clear_progress_line() {
  if (active != nullptr) active->clear();
}

void Progress::count(std::string_view what, long total) {
  stop_ticker();
  what_ = what;
  total_ = total;
  start_ = last_ = clock::now();
  if (shown_) draw("0/" + std::to_string(total) + " " + what_);
}

void Progress::advance(long done) {
  if (!shown_) return;
  if (done >= total_) {
    clear();  // the count is complete: the line is left to what comes next
    return;
  }
  const auto now = clock::now();
  if (now - last_ < redraw_interval) return;
  last_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  std::string text = std::to_string(done) + "/" + std::to_string(total_) + " " + what_;
  if (total_ > 0) text += " (" + std::to_string(done * 100 / total_) + "%)";
  text += ", " + seconds_text(elapsed);
  if (done > 0) {
    const double left = elapsed * static_cast<double>(total_ - done) / static_cast<double>(done);
    text += ", about " + seconds_text(left) + " left";
  }
  draw(text);
}

void Progress::draw(std::string_view text) {
  active = this;
  put("\r" + program_ + ": " + std::string(text) + "\x1b[K");
  drawn_ = true;
}

}  // namespace programs
