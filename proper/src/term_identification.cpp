#include "proper/term_identification.hpp"

#include <cmath>
#include <limits>

#include "proper/frequency_combinations.hpp"

namespace proper {

Identification identify_terms(const std::vector<TermEstimate>& terms, const std::vector<Fundamental>& own,
                              const std::vector<Fundamental>& others, const IdentificationRules& rules) {
  Identification id;
  const std::size_t n = terms.size();
  id.label.assign(n, "-");
  std::vector<int> kind(n, 0);  // 0 unnamed, 1 fundamental, 2 combination
  const CombinationSearch combos(own, others);
  double strongest_fundamental = 0;
  for (std::size_t j = 0; j < n; ++j) {
    double best = rules.tolerance;
    for (const Fundamental& f : own) {
      const double d = std::abs(terms[j].arcsec - f.value);
      if (d <= best) {
        best = d;
        id.label[j] = f.name;
        kind[j] = 1;
      }
    }
    if (kind[j] == 1) {
      strongest_fundamental = std::max(strongest_fundamental, terms[j].amplitude);
      continue;
    }
    if (auto c = combos.nearest(terms[j].arcsec, best)) {
      id.label[j] = std::move(c->name);
      kind[j] = 2;
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (kind[j] == 2 && !(terms[j].amplitude < rules.combination_share * strongest_fundamental)) {
      kind[j] = 0;
      id.label[j] = "-";
    }
  }
  for (std::size_t j = 0; j < n && id.free < 0; ++j)
    if (kind[j] == 0) id.free = static_cast<int>(j);
  if (n > 0 && kind[0] != 0) id.flag |= flag_forced_strongest;
  if (id.free < 0) {
    id.flag |= flag_no_free;
    return id;
  }
  const TermEstimate& f = terms[static_cast<std::size_t>(id.free)];
  id.label[static_cast<std::size_t>(id.free)] = "free";
  for (std::size_t j = 0; j < n; ++j) {
    if (kind[j] != 0 || static_cast<int>(j) == id.free) continue;
    const TermEstimate& o = terms[j];
    if (std::abs(o.arcsec - f.arcsec) <= f.sigma_arcsec + o.sigma_arcsec ||
        std::abs(o.amplitude - f.amplitude) <= f.sigma_amplitude + o.sigma_amplitude)
      id.flag |= flag_ambiguous;
  }
  for (const Fundamental& g : own)
    if (std::abs(f.arcsec - g.value) < rules.unresolved_widths * rules.resolution) id.flag |= flag_unresolved;
  return id;
}

}  // namespace proper
