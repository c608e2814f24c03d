#include "accuracy_options.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "secular/sampling_report.hpp"

namespace programs {

namespace {

// A positive finite number, the whole text read.
std::optional<double> positive_number(const std::string& text) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v) || !(v > 0.0)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<int> read_accuracy_options(const ProgramHelp& help, const ParsedOptions& parsed,
                                         AccuracyOptions& options) {
  if (const auto mode = parsed.value("--slopes")) {
    if (*mode == "central")
      options.central_slopes = true;
    else if (*mode != "forward")
      return refuse_option(help, "unknown slopes '" + *mode + "' (forward or central)");
  }
  if (const auto name = parsed.value("--integrator")) {
    if (*name != "euler") {
      options.integrator = secular::find_embedded_pair(*name);
      if (options.integrator == nullptr)
        return refuse_option(help, "unknown integrator '" + *name + "' (euler, " +
                                       std::string(secular::embedded_pair_names()) + ")");
    }
  }
  if (const auto tol = parsed.value("--tol")) {
    const auto v = positive_number(*tol);
    if (!v) return refuse_option(help, "the tolerance must be a positive finite number, not '" + *tol + "'");
    if (options.integrator == nullptr)
      return refuse_option(help, "--tol sets the error control of --integrator dopri5 or bs32");
    if (*v < secular::smallest_tolerance)
      return refuse_option(help, "the tolerance " + *tol +
                                     " cannot be met in double precision: it must be at least " +
                                     secular::number_text(secular::smallest_tolerance) +
                                     " (ten times the spacing of doubles at 1)");
    options.tol = *v;
  }
  if (options.integrator != nullptr && parsed.value("--slopes") == std::optional<std::string>("forward"))
    return refuse_option(help, "--integrator " + std::string(options.integrator->name) +
                                   " takes central slopes in k, h, q, p; --slopes forward does not apply");
  if (parsed.has("--check")) options.check = true;
  if (const auto x = parsed.value("--check-threshold")) {
    const auto v = positive_number(*x);
    if (!v)
      return refuse_option(help, "the drift threshold must be a positive finite number, not '" + *x + "'");
    options.check = true;
    options.check_threshold = *v;
  }
  return std::nullopt;
}

}  // namespace programs
