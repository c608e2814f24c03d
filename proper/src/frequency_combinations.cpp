#include "proper/frequency_combinations.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace proper {

namespace {

// Where a combination stands in the listing: (a, 0, b, 0) for 2a - b,
// (a, 0, b, 1 + c) for a + c - b, (a, 1, x, y) for a + x - y; the listing's
// order is the lexicographic order of these.
using Place = std::tuple<int, int, int, int>;

// The value of the combination at `p`, in the listing's order of operations.
double value_at(const std::vector<Fundamental>& own, const std::vector<Fundamental>& others, const Place& p) {
  const auto [a, part, i, j] = p;
  if (part == 1) return own[a].value + others[i].value - others[j].value;
  if (j == 0) return 2 * own[a].value - own[i].value;
  return own[a].value + own[j - 1].value - own[i].value;
}

std::string name_at(const std::vector<Fundamental>& own, const std::vector<Fundamental>& others,
                    const Place& p) {
  const auto [a, part, i, j] = p;
  if (part == 1) return own[a].name + "+" + others[i].name + "-" + others[j].name;
  if (j == 0) return "2" + own[a].name + "-" + own[i].name;
  return own[a].name + "+" + own[j - 1].name + "-" + own[i].name;
}

// Calls visit(place) for every combination in the listing's order.
template <typename Visit>
void every_combination(const std::vector<Fundamental>& own, const std::vector<Fundamental>& others,
                       Visit visit) {
  const int n = static_cast<int>(own.size()), m = static_cast<int>(others.size());
  for (int a = 0; a < n; ++a) {
    if (!own[a].combine) continue;
    for (int b = 0; b < n; ++b) {
      if (b == a || !own[b].combine) continue;
      visit(Place{a, 0, b, 0});
      for (int c = a + 1; c < n; ++c) {
        if (c == b || !own[c].combine) continue;
        visit(Place{a, 0, b, 1 + c});
      }
    }
    for (int x = 0; x < m; ++x) {
      if (!others[x].combine) continue;
      for (int y = 0; y < m; ++y) {
        if (y == x || !others[y].combine) continue;
        visit(Place{a, 1, x, y});
      }
    }
  }
}

// The nearest so far: a smaller distance wins, an equal one when it comes
// later in the listing, as a scan of the listing with "d <= best" keeps.
struct Nearest {
  double best;
  bool found = false;
  Place place{};

  void offer(const Place& p, double d) {
    if (!(d <= best)) return;
    if (found && d == best && p < place) return;
    best = d;
    place = p;
    found = true;
  }
};

}  // namespace

std::vector<Combination> list_combinations(const std::vector<Fundamental>& own,
                                           const std::vector<Fundamental>& others) {
  std::vector<Combination> out;
  every_combination(own, others, [&](const Place& p) {
    out.push_back({name_at(own, others, p), value_at(own, others, p)});
  });
  return out;
}

CombinationSearch::CombinationSearch(const std::vector<Fundamental>& own,
                                     const std::vector<Fundamental>& others)
    : own_(own), others_(others) {
  for (int j = 0; j < static_cast<int>(own.size()); ++j) {
    if (!own[j].combine) continue;
    own_combining_.push_back(j);
    own_sorted_.push_back({own[j].value, j});
    largest_ = std::max(largest_, std::fabs(own[j].value));
  }
  for (int j = 0; j < static_cast<int>(others.size()); ++j) {
    if (!others[j].combine) continue;
    others_sorted_.push_back({others[j].value, j});
    largest_ = std::max(largest_, std::fabs(others[j].value));
  }
  for (const std::vector<Entry>* list : {&own_sorted_, &others_sorted_})
    for (const Entry& e : *list) finite_ = finite_ && std::isfinite(e.value);
  // A NaN would break the order: lists with a value that is not finite take
  // the plain scan.
  const auto by_value = [](const Entry& p, const Entry& q) { return p.value < q.value; };
  if (finite_) {
    std::sort(own_sorted_.begin(), own_sorted_.end(), by_value);
    std::sort(others_sorted_.begin(), others_sorted_.end(), by_value);
  }
}

std::size_t CombinationSearch::stored_bytes() const {
  return own_combining_.capacity() * sizeof(int) +
         (own_sorted_.capacity() + others_sorted_.capacity()) * sizeof(Entry);
}

std::optional<Combination> CombinationSearch::nearest(double arcsec, double within) const {
  Nearest near{within};
  const auto offer = [&](const Place& p) { near.offer(p, std::abs(arcsec - value_at(own_, others_, p))); };
  // Every combination within `within` of `arcsec` has its last frequency in
  // a window of that half-width around what the first two call for; the
  // windows are widened by far more than the rounding of the values, the
  // distances and the windows' own ends, and every frequency in a window
  // gets the listing's exact test.
  const double slack = 64 * 0x1p-53 * (std::fabs(arcsec) + within + 4 * largest_);
  if (!finite_ || !std::isfinite(arcsec) || !std::isfinite(within) || !std::isfinite(slack)) {
    every_combination(own_, others_, offer);  // the plain scan: exact for any values
  } else {
    const auto in_window = [](const std::vector<Entry>& sorted, double centre, double half, auto visit) {
      auto it = std::lower_bound(sorted.begin(), sorted.end(), centre - half,
                                 [](const Entry& e, double v) { return e.value < v; });
      for (; it != sorted.end() && it->value <= centre + half; ++it) visit(it->index);
    };
    const double half = within + slack;
    for (const int a : own_combining_) {
      const double va = own_[a].value;
      // 2a - b: b near 2a - arcsec.
      in_window(own_sorted_, 2 * va - arcsec, half, [&](int b) {
        if (b != a) offer(Place{a, 0, b, 0});
      });
      // a + c - b: for each b, c near arcsec - a + b.
      for (const int b : own_combining_) {
        if (b == a) continue;
        in_window(own_sorted_, arcsec - va + own_[b].value, half, [&](int c) {
          if (c > a && c != b) offer(Place{a, 0, b, 1 + c});
        });
      }
      // a + x - y: for each x, y near a + x - arcsec.
      for (const Entry& x : others_sorted_) {
        in_window(others_sorted_, va + x.value - arcsec, half, [&](int y) {
          if (y != x.index) offer(Place{a, 1, x.index, y});
        });
      }
    }
  }
  if (!near.found) return std::nullopt;
  return Combination{name_at(own_, others_, near.place), value_at(own_, others_, near.place)};
}

}  // namespace proper
