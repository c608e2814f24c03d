// The search for the combination of fundamental frequencies nearest to a
// term: the same name and value as a scan of the whole listing, ties and
// all, on the built-in table and on tables made to tie; and the memory of
// naming terms against a table of 240 frequencies of each kind, counted on
// the heap in this test program, which stays far below one listing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <string>

#include "proper/frequency_combinations.hpp"
#include "proper/term_identification.hpp"

namespace {

// Every block counted, with its size in a header of max_align_t's alignment.
std::atomic<std::size_t> live{0}, peak{0};
constexpr std::size_t header = alignof(std::max_align_t);

void* counted_new(std::size_t size) {
  void* p = std::malloc(size + header);
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  const std::size_t now = live += size;
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return static_cast<char*>(p) + header;
}

void counted_delete(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - header;
  live -= *static_cast<std::size_t*>(block);
  std::free(block);
}

using proper::Fundamental;

// The listing scanned as "d <= best" keeps it: the nearest, the last of
// equally near ones.
std::optional<proper::Combination> scan_listing(const std::vector<Fundamental>& own,
                                                const std::vector<Fundamental>& others, double arcsec,
                                                double within) {
  std::optional<proper::Combination> found;
  double best = within;
  for (const proper::Combination& c : proper::list_combinations(own, others)) {
    const double d = std::abs(arcsec - c.value);
    if (d <= best) {
      best = d;
      found = c;
    }
  }
  return found;
}

void expect_as_listing(const std::vector<Fundamental>& own, const std::vector<Fundamental>& others,
                       const std::vector<double>& queries, double within) {
  const proper::CombinationSearch search(own, others);
  for (const double x : queries) {
    const auto want = scan_listing(own, others, x, within);
    const auto got = search.nearest(x, within);
    ASSERT_EQ(got.has_value(), want.has_value()) << x << " within " << within;
    if (want) {
      EXPECT_EQ(got->name, want->name) << x;
      EXPECT_EQ(got->value, want->value) << x;
    }
  }
}

TEST(Combinations, TheListingsOrderAndNames) {
  const std::vector<Fundamental> own = {
      {"g5", 4.257, true}, {"g1", 5.59, false}, {"g6", 28.245, true}, {"g7", 3.088, true}};
  const std::vector<Fundamental> others = {{"x", 1.0, true}, {"y", 2.0, true}};
  std::vector<std::string> names;
  for (const auto& c : proper::list_combinations(own, others)) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"2g5-g6", "g5+g7-g6", "2g5-g7", "g5+g6-g7", "g5+x-y", "g5+y-x",
                                             "2g6-g5", "g6+g7-g5", "2g6-g7", "g6+x-y", "g6+y-x", "2g7-g5",
                                             "2g7-g6", "g7+x-y", "g7+y-x"}));
}

TEST(Combinations, SearchFindsWhatTheListingScanFindsOnTheBuiltInTable) {
  const proper::FundamentalTable& t = proper::default_fundamentals();
  std::vector<double> queries;
  for (double x = -120; x <= 120; x += 0.0137) queries.push_back(x);
  // Right on combinations, and half a tolerance off.
  for (const auto* own : {&t.g, &t.s})
    for (const auto& c : proper::list_combinations(*own, t.g)) {
      queries.push_back(c.value);
      queries.push_back(c.value + 0.025);
      queries.push_back(std::nextafter(c.value + 0.05, 0.0));
    }
  for (const double within : {0.0, 0.05, 0.7, 9.0}) {
    expect_as_listing(t.g, {}, queries, within);
    expect_as_listing(t.s, t.g, queries, within);
  }
}

TEST(Combinations, SearchBreaksTiesAsTheListingDoes) {
  // Small integers and halves: many combinations share a value exactly, and
  // queries halfway between two of them are equally near both.
  std::mt19937_64 random(17);
  for (int table = 0; table < 40; ++table) {
    std::vector<Fundamental> own, others;
    const int n = 3 + table % 9, m = table % 5;
    for (int j = 0; j < n; ++j)
      own.push_back({"g" + std::to_string(j), 0.5 * static_cast<int>(random() % 13) - 3, random() % 4 != 0});
    for (int j = 0; j < m; ++j)
      others.push_back({"s" + std::to_string(j), 0.5 * static_cast<int>(random() % 9), random() % 5 != 0});
    std::vector<double> queries;
    for (double x = -12; x <= 12; x += 0.25) queries.push_back(x);
    for (const double within : {0.0, 0.25, 0.3, 2.0}) expect_as_listing(own, others, queries, within);
  }
}

TEST(Combinations, ValuesThatAreNotFiniteAndNaNQueries) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Fundamental> own = {
      {"a", 1.0, true}, {"b", inf, true}, {"c", 2.0, true}, {"d", nan, true}, {"e", 3.0, true}};
  expect_as_listing(own, {}, {0.0, 1.0, 3.0, 4.0, 5.0, inf, -inf, nan}, 0.5);
  EXPECT_FALSE(proper::CombinationSearch(proper::default_fundamentals().g, {}).nearest(nan, 1.0));
}

TEST(Combinations, NamingAgainstALargeTableHoldsNoListing) {
  // 240 combining frequencies of each kind: about 6.8 million combinations
  // 2a - b and a + c - b, and 13.7 million s + g - g, for zeta.
  proper::FundamentalTable t;
  for (int j = 0; j < 240; ++j) {
    t.g.push_back({"g" + std::to_string(j), 0.173 * j + 0.5, true});
    t.s.push_back({"s" + std::to_string(j), -0.191 * j - 0.25, true});
  }
  std::vector<proper::TermEstimate> terms;
  for (int j = 0; j < 10; ++j) terms.push_back({7.3 * j - 31.1, 0.1 / (j + 1), 1e-5, 1e-6});
  proper::IdentificationRules rules;
  rules.resolution = 0.25;
  const std::size_t before = live.load();
  peak.store(before);
  const proper::Identification z = proper::identify_terms(terms, t.g, {}, rules);
  const proper::Identification zeta = proper::identify_terms(terms, t.s, t.g, rules);
  const std::size_t held = peak.load() - before;
  EXPECT_LT(held, std::size_t{64} << 10) << "bytes held while naming";
  EXPECT_EQ(z.label.size(), terms.size());
  EXPECT_EQ(zeta.label.size(), terms.size());
  // The search's own tables: a few entries per frequency.
  EXPECT_LE(proper::CombinationSearch(t.s, t.g).stored_bytes(), 48u * 240u);
}

}  // namespace

void* operator new(std::size_t size) { return counted_new(size); }
void* operator new[](std::size_t size) { return counted_new(size); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }
