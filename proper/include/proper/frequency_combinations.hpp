// The simple combinations of fundamental frequencies that a term of z or
// zeta may be named after: 2a - b and a + c - b among the combining
// frequencies of the signal's own list, and a + x - y with x, y of the
// other list (for zeta, the g's that shift an s: s6 + g5 - g6). These are
// the combinations whose coefficients sum to 1, as the d'Alembert rule
// allows. A table of n frequencies has about n^3 / 2 of them, so none is
// listed: the one nearest to a frequency is searched for over the
// frequencies sorted by value, in O(n^2 log n) time and O(n) memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "proper/fundamental_frequencies.hpp"

namespace proper {

struct Combination {
  std::string name;  // "2g6-g5", "g5+g7-g6", "s6+g5-g6"
  double value;      // arcsec/yr
};

// Every combination in the order of the listing: for each combining a of
// `own`, for each combining b != a: 2a - b, then a + c - b for every
// combining c > a, c != b; then a + x - y for every combining x != y of
// `others`. The plain reference of the search below (memory O(n^3)).
std::vector<Combination> list_combinations(const std::vector<Fundamental>& own,
                                           const std::vector<Fundamental>& others);

class CombinationSearch {
 public:
  // Both lists are kept by reference: they must outlive the search.
  CombinationSearch(const std::vector<Fundamental>& own, const std::vector<Fundamental>& others);

  // The combination nearest to `arcsec`, |arcsec - value| <= within, each
  // value and distance rounded as the listing rounds them; of equally near
  // ones the last in the listing's order. None when no combination is that
  // near (or `arcsec` is NaN).
  std::optional<Combination> nearest(double arcsec, double within) const;

  // Bytes held for the sorted frequencies.
  std::size_t stored_bytes() const;

 private:
  struct Entry {
    double value;
    int index;  // in its list
  };
  const std::vector<Fundamental>& own_;
  const std::vector<Fundamental>& others_;
  std::vector<int> own_combining_;                 // indices, in list order
  std::vector<Entry> own_sorted_, others_sorted_;  // combining ones, by value
  double largest_ = 0;                             // |value| of every combining frequency at most
  bool finite_ = true;                             // every combining value finite
};

}  // namespace proper
