#include "secular_progress.hpp"

namespace programs {

SecularProgress::SecularProgress(std::string_view program, std::string_view what, Console console)
    : program_(program), what_(what), console_(console) {}

void SecularProgress::start(long total) { line_.emplace(program_, what_, total, console_); }

void SecularProgress::advance(long done) {
  if (line_) line_->advance(done);
}

void SecularProgress::clear() {
  if (line_) line_->clear();
}

}  // namespace programs
