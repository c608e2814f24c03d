// Naming of the terms of z and zeta and the flags of the free term, and the
// reading of a frequency table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "proper/term_identification.hpp"

namespace {

using proper::TermEstimate;

constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

struct NamingCase {
  const char* name;
  bool zeta;
  std::vector<TermEstimate> terms;  // strongest first
  std::vector<std::string> labels;
  int free;
  int flag;
  double resolution = 0.25;  // arcsec/yr
};

void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class Naming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(Naming, NamesTermsAndFlagsTheFreeOne) {
  const NamingCase& c = GetParam();
  const proper::FundamentalTable& t = proper::default_fundamentals();
  proper::IdentificationRules rules;
  rules.resolution = c.resolution;
  const proper::Identification id = c.zeta ? proper::identify_terms(c.terms, t.s, t.g, rules)
                                           : proper::identify_terms(c.terms, t.g, {}, rules);
  EXPECT_EQ(id.label, c.labels);
  EXPECT_EQ(id.free, c.free);
  EXPECT_EQ(id.flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, Naming,
    ::testing::Values(
        NamingCase{"free_strongest",
                   false,
                   {{41.2, 0.1, 1e-5, 1e-6}, {4.2571, 0.03, 1e-5, 1e-6}, {28.2449, 0.01, 1e-5, 1e-6}},
                   {"free", "g5", "g6"},
                   0,
                   0},
        NamingCase{"forced_strongest",
                   false,
                   {{28.245, 0.2, 1e-5, 1e-6}, {33.0, 0.05, 1e-5, 1e-6}},
                   {"g6", "free"},
                   1,
                   proper::flag_forced_strongest},
        // 2g6 - g5 = 52.233 and 2g6 - g8 = 55.817: named only when weaker than a
        // quarter of the strongest fundamental term.
        NamingCase{"combination_weaker",
                   false,
                   {{40.0, 0.1, 1e-5, 1e-6}, {28.245, 0.02, 1e-5, 1e-6}, {52.233, 1e-3, 1e-5, 1e-6}},
                   {"free", "g6", "2g6-g5"},
                   0,
                   0},
        NamingCase{"combination_stronger_is_free",
                   false,
                   {{52.24, 0.1, 1e-5, 1e-6}, {28.245, 0.02, 1e-5, 1e-6}},
                   {"free", "g6"},
                   0,
                   0},
        NamingCase{"combination_weaker_than_forced_but_free",
                   false,
                   {{4.257, 0.04, 1e-5, 1e-6}, {55.83, 0.02, 1e-5, 1e-6}, {28.245, 0.01, 1e-5, 1e-6}},
                   {"g5", "free", "g6"},
                   1,
                   proper::flag_forced_strongest},
        NamingCase{"unresolved",
                   false,
                   {{28.4, 0.1, 1e-5, 1e-6}, {4.257, 0.02, 1e-5, 1e-6}},
                   {"free", "g5"},
                   0,
                   proper::flag_unresolved},
        NamingCase{"ambiguous_frequency",
                   false,
                   {{40.0, 0.1, 0.3, 1e-6}, {40.2, 0.05, 0.3, 1e-6}},
                   {"free", "-"},
                   0,
                   proper::flag_ambiguous},
        NamingCase{"ambiguous_amplitude",
                   false,
                   {{40.0, 0.1, 1e-5, 0.01}, {60.0, 0.095, 1e-5, 0.01}},
                   {"free", "-"},
                   0,
                   proper::flag_ambiguous},
        NamingCase{"unknown_uncertainty_not_ambiguous",
                   false,
                   {{40.0, 0.1, unknown, unknown}, {40.1, 0.1, unknown, unknown}},
                   {"free", "-"},
                   0,
                   0},
        NamingCase{"no_free",
                   false,
                   {{4.257, 0.05, 1e-5, 1e-6}, {28.245, 0.02, 1e-5, 1e-6}},
                   {"g5", "g6"},
                   -1,
                   proper::flag_no_free | proper::flag_forced_strongest},
        NamingCase{"no_terms", false, {}, {}, -1, proper::flag_no_free},
        // zeta: s6 + g5 - g6 = -50.336 among the combinations, s5 = 0.
        NamingCase{"zeta",
                   true,
                   {{-45.0, 8.0, 1e-5, 1e-6},
                    {-26.348, 0.7, 1e-5, 1e-6},
                    {-17.755, 0.1, 1e-5, 1e-6},
                    {0.0, 0.05, 1e-5, 1e-6},
                    {-50.336, 1e-3, 1e-5, 1e-6}},
                   {"free", "s6", "s4", "s5", "s6+g5-g6"},
                   0,
                   0},
        NamingCase{"zeta_near_s6",
                   true,
                   {{-26.2, 8.0, 1e-5, 1e-6}, {-26.348, 0.7, 1e-5, 1e-6}},
                   {"free", "s6"},
                   0,
                   proper::flag_unresolved},
        NamingCase{"zeta_short_span",
                   true,
                   {{-24.0, 8.0, 1e-5, 1e-6}, {-26.348, 0.7, 1e-5, 1e-6}},
                   {"free", "s6"},
                   0,
                   proper::flag_unresolved,
                   1296000.0 / 0.5e6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrequencyTable, ReadsNamesValuesAndCombineFlags) {
  const proper::FundamentalTable t =
      proper::parse_fundamentals("# planets\n\ng5 4.25\r\n  g6\t28.2 1\ns6 -26.3 0\n");
  ASSERT_EQ(t.g.size(), 2u);
  ASSERT_EQ(t.s.size(), 1u);
  EXPECT_EQ(t.g[1].name, "g6");
  EXPECT_EQ(t.g[1].value, 28.2);
  EXPECT_TRUE(t.g[1].combine);
  EXPECT_EQ(t.s[0].value, -26.3);
  EXPECT_FALSE(t.s[0].combine);
}

TEST(FrequencyTable, RefusesMalformedLinesWithTheirNumber) {
  const std::string too_long = "g5 1.0" + std::string(proper::max_table_line, ' ') + "\n";
  for (const std::string text :
       {"x5 1.0\n", "g5\n", "g5 abc\n", "g5 1.0 2\n", "g5 1.0 1 extra\n", "g5 1.0x\n", "g5 nan\n", "g5 NaN\n",
        "s5 -nan\n", "g5 inf\n", "s5 -infinity\n", "g5 1e400\n", too_long.c_str(), "g5 nan\ng7 3.088\n",
        "g5 nan\nx7 y\n"}) {
    const std::string doc = std::string("g6 28.245\n") + text;
    try {
      proper::parse_fundamentals(doc);
      ADD_FAILURE() << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).rfind("line 2: ", 0), 0u) << e.what();
    }
  }
}

TEST(FrequencyTable, SkipsLongCommentsAndRefusesTooManyFrequencies) {
  const proper::FundamentalTable t =
      proper::parse_fundamentals("# " + std::string(3 * proper::max_table_line, '#') + "\ng5 4.257\n");
  ASSERT_EQ(t.g.size(), 1u);
  EXPECT_EQ(t.g[0].value, 4.257);
  std::string many;
  for (std::size_t j = 0; j <= proper::max_fundamentals; ++j) many += "s" + std::to_string(j) + " -1.5\n";
  try {
    proper::parse_fundamentals("g5 4.257\n" + many);
    ADD_FAILURE() << "a table of too many frequencies accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "line 1002: more than 1000 frequencies starting with s");
  }
}

}  // namespace
