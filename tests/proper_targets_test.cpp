// properfreq's targets on histories from known linear secular models, read
// through the history reader as the program reads them: the share of objects
// whose g, s, e_p and i_p lie within the tolerances, the forced terms named,
// the uncertainties covering the true errors, and every miss flagged. Kept
// small (tens of objects per case); bench/properfreq_stats runs the full
// statistics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "program_runner.hpp"
#include "proper/proper_elements.hpp"
#include "proper/secular_model_history.hpp"
#include "spectral/load_history.hpp"
#include "text/text_layer.hpp"

namespace {

struct TargetCase {
  const char* name;
  std::uint64_t seed;
  std::int32_t objects, epochs;
  double dt;
  bool dropouts;
  double within;   // least share of objects within all tolerances
  double covered;  // least share whose uncertainties cover the errors
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

bool named(const proper::SignalResult& r, const char* a, const char* b) {
  bool fa = false, fb = false;
  for (const auto& t : r.terms) {
    fa = fa || t.label == a;
    fb = fb || t.label == b;
  }
  return fa && fb;
}

class Targets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Targets, HoldOnGeneratedHistories) {
  const TargetCase& c = GetParam();
  proper::ModelSettings ms;
  ms.seed = c.seed;
  ms.objects = c.objects;
  ms.epochs = c.epochs;
  ms.dt = c.dt;
  if (c.dropouts) ms.dropout_fraction = ms.gap_fraction = 0.3;
  const proper::ModelHistory model = proper::make_model_history(ms);

  suite_test::ScratchDir dir;
  dir.write("orbitas.sal", model.text);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  proper::ProperHistory history;
  {
    text_layer::TextLayer io(text_layer::Dialect::wide);
    spectral::load_history(io, history);
  }
  std::filesystem::current_path(home);
  ASSERT_EQ(history.object_of_row.size(), static_cast<std::size_t>(c.objects));

  const proper::ProperOptions opt;
  proper::AnalysisWorkspace ws;
  int within = 0, covered = 0;
  for (std::int32_t r = 0; r < c.objects; ++r) {
    const proper::ProperElements p = proper::analyse_proper(history, r, opt, ws);
    const proper::PlantedObject& o = model.objects[static_cast<std::size_t>(r)];
    const double dg = std::abs(p.g - o.free_z.arcsec), ds = std::abs(p.s - o.free_zeta.arcsec);
    const double de = std::abs(p.e_p - o.free_z.amplitude), di = std::abs(p.i_p - o.free_zeta.amplitude);
    const bool ok = dg <= 1e-3 && ds <= 1e-3 && de <= 1e-5 && di <= 1e-4 && named(p.z, "g5", "g6") &&
                    named(p.zeta, "s6", "s4");
    within += ok;
    covered += dg <= p.sigma_g && ds <= p.sigma_s && de <= p.sigma_e && di <= p.sigma_i;
    EXPECT_TRUE(ok || p.flag != 0) << "object " << o.number << " missed without a flag: g " << o.free_z.arcsec
                                   << " s " << o.free_zeta.arcsec;
  }
  EXPECT_GE(within, c.within * c.objects);
  EXPECT_GE(covered, c.covered * c.objects);
}

INSTANTIATE_TEST_SUITE_P(Proper, Targets,
                         ::testing::Values(TargetCase{"span_5p1_myr", 11, 32, 5100, 1000, false, 0.95, 0.90},
                                           TargetCase{"span_1p3_myr", 12, 80, 1300, 1000, false, 0.95, 0.90},
                                           // 0.51 Myr: 1/T = 2.5 "/yr, and a free s within half
                                           // of that of s6 is one term with it (flag 64), no
                                           // longer a pair resolved below the resolution width.
                                           TargetCase{"dt_100_dropouts", 13, 32, 5100, 100, true, 0.85,
                                                      0.90}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
