// The progress line of a secular run: the library's count of steps or
// blocks drawn by programs::Progress.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "progress.hpp"
#include "secular/run_progress.hpp"

namespace programs {

class SecularProgress final : public secular::RunProgress {
 public:
  // `what` names the items ("steps").
  SecularProgress(std::string_view program, std::string_view what, Console console);
  void start(long total) override;
  void advance(long done) override;
  void clear() override;

 private:
  std::string program_, what_;
  Console console_;
  std::optional<Progress> line_;  // drawn from the start of the count
};

}  // namespace programs
