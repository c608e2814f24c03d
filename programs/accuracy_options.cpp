#include "accuracy_options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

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

// A finite number, the whole text read.
std::optional<double> finite_number(const std::string& text) {
  double v = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "5,6,7,8": object numbers, each read whole.
std::optional<std::vector<long>> object_list(const std::string& text) {
  std::vector<long> out;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t comma = std::min(text.find(',', begin), text.size());
    long v = 0;
    const char* b = text.data() + begin;
    const char* e = text.data() + comma;
    const auto [ptr, ec] = std::from_chars(b, e, v);
    if (b == e || ec != std::errc() || ptr != e) return std::nullopt;
    out.push_back(v);
    begin = comma + 1;
  }
  return out;
}

}  // namespace

std::optional<int> read_accuracy_options(const ProgramHelp& help, const ParsedOptions& parsed,
                                         AccuracyOptions& options) {
  if (const auto mode = parsed.value("--slopes")) {
    if (*mode == "central")
      options.central_slopes = true;
    else if (*mode == "exact")
      options.exact_slopes = true;
    else if (*mode != "forward")
      return refuse_option(help, "unknown slopes '" + *mode + "' (forward, central or exact)");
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
      return refuse_option(help, "--tol sets the error control of --integrator dopri5, bs32 or dop853");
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
  if (options.exact_slopes && options.integrator == nullptr)
    return refuse_option(
        help,
        "--slopes exact is the gradient in k, h, q, p for driftcurve's --integrator (dopri5, bs32, "
        "dop853)");
  // dop853 takes the exact gradient unless the central differences are asked for.
  if (options.integrator != nullptr && options.integrator->name == "dop853" && !options.central_slopes)
    options.exact_slopes = true;
  if (const auto source = parsed.value("--planet-modes")) {
    if (source->empty())
      return refuse_option(help, "--planet-modes takes a term table's file name or laplace-lagrange");
    options.planet_modes = *source;
  }
  if (const auto list = parsed.value("--planet-objects")) {
    const auto objects = object_list(*list);
    if (!objects)
      return refuse_option(help,
                           "--planet-objects takes object numbers separated by commas, not '" + *list + "'");
    if (options.planet_modes.empty() || options.planet_modes == "laplace-lagrange")
      return refuse_option(help, "--planet-objects names the objects of a --planet-modes term table");
    options.planet_objects = *objects;
  }
  if (const auto at = parsed.value("--at")) {
    const auto v = finite_number(*at);
    if (!v) return refuse_option(help, "the time --at must be a finite number of years, not '" + *at + "'");
    if (options.planet_modes.empty())
      return refuse_option(help, "--at sets the time of the planets on --planet-modes");
    options.at = *v;
  }
  if (parsed.has("--check")) options.check = true;
  if (const auto x = parsed.value("--check-threshold")) {
    const auto v = positive_number(*x);
    if (!v)
      return refuse_option(help, "the drift threshold must be a positive finite number, not '" + *x + "'");
    options.check = true;
    options.check_threshold = *v;
  }
  // Under planets that move neither the averaged function nor the Kozai
  // constant is conserved: the watch would warn on the physics.
  if (options.check && !options.planet_modes.empty())
    return refuse_option(help,
                         "--check watches quantities that are conserved only under fixed planets, not with "
                         "--planet-modes");
  return std::nullopt;
}

}  // namespace programs
