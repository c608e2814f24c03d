#include "proper/term_identification.hpp"

#include <cmath>
#include <limits>

namespace proper {

namespace {

struct Combination {
  std::string name;
  double value;
};

// 2a - b and a + b - c among the combining frequencies of `own`, and
// a + x - y with x, y of `others`: every simple combination whose
// coefficients sum to 1, as the d'Alembert rule allows for a term of z or zeta.
std::vector<Combination> combinations(const std::vector<Fundamental>& own,
                                      const std::vector<Fundamental>& others) {
  std::vector<Combination> out;
  const std::size_t n = own.size();
  for (std::size_t a = 0; a < n; ++a) {
    if (!own[a].combine) continue;
    for (std::size_t b = 0; b < n; ++b) {
      if (b == a || !own[b].combine) continue;
      out.push_back({"2" + own[a].name + "-" + own[b].name, 2 * own[a].value - own[b].value});
      for (std::size_t c = a + 1; c < n; ++c) {
        if (c == b || !own[c].combine) continue;
        out.push_back({own[a].name + "+" + own[c].name + "-" + own[b].name,
                       own[a].value + own[c].value - own[b].value});
      }
    }
    for (std::size_t x = 0; x < others.size(); ++x) {
      if (!others[x].combine) continue;
      for (std::size_t y = 0; y < others.size(); ++y) {
        if (y == x || !others[y].combine) continue;
        out.push_back({own[a].name + "+" + others[x].name + "-" + others[y].name,
                       own[a].value + others[x].value - others[y].value});
      }
    }
  }
  return out;
}

}  // namespace

Identification identify_terms(const std::vector<TermEstimate>& terms, const std::vector<Fundamental>& own,
                              const std::vector<Fundamental>& others, const IdentificationRules& rules) {
  Identification id;
  const std::size_t n = terms.size();
  id.label.assign(n, "-");
  std::vector<int> kind(n, 0);  // 0 unnamed, 1 fundamental, 2 combination
  const std::vector<Combination> combos = combinations(own, others);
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
    for (const Combination& c : combos) {
      const double d = std::abs(terms[j].arcsec - c.value);
      if (d <= best) {
        best = d;
        id.label[j] = c.name;
        kind[j] = 2;
      }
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
