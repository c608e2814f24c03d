// properfreq on real orbit histories: the fixtures of tests/fixtures/proper/nbody,
// made by the test integrator (tools/nbody, Wisdom-Holman map: the giant
// planets and ten numbered asteroids over 5 Myr, an epoch every 1000 yr),
// against an independent analysis of the same histories (NAFF with the Hann
// window and refined frequencies, tools/nbody/naff_reference.py, its values
// in naff_reference.txt), over the whole 5 Myr and the first 2.5 Myr, and
// on 2.5 Myr with an epoch every 500 yr (where (7) Iris and (5) Astraea
// came out of split pairs of terms with e_p = 0.27 and 0.98); the
// giants' own g5, g6 and s6 against the literature; and the program's files
// the same bytes on 1 and 4 threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "program_runner.hpp"
#include "proper/proper_elements.hpp"
#include "spectral/load_history.hpp"
#include "text/text_layer.hpp"

namespace {

const std::filesystem::path fixtures = std::filesystem::path(SUITE_FIXTURE_DIR) / "proper" / "nbody";

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first `epochs` epochs of a history (all when 0).
std::string first_epochs(const std::string& text, int epochs) {
  if (epochs <= 0) return text;
  std::istringstream in(text);
  std::string out, line;
  for (int k = 0; k < 2 && std::getline(in, line); ++k) out += line + "\n";
  for (int e = 0; e < epochs && std::getline(in, line); ++e) {
    out += line + "\n";
    std::istringstream head(line);
    double t = 0;
    int n = 0;
    head >> t >> n;
    for (int j = 0; j < n && std::getline(in, line); ++j) out += line + "\n";
  }
  return out;
}

proper::ProperHistory load(const std::string& text) {
  suite_test::ScratchDir dir;
  dir.write("orbitas.sal", text);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  proper::ProperHistory history;
  {
    text_layer::TextLayer io(text_layer::Dialect::wide);
    spectral::load_history(io, history);
  }
  std::filesystem::current_path(home);
  return history;
}

struct Reference {
  std::string fixture;
  int epochs;
  int object;
  std::string kind;  // clean, resonant, chaotic
  double g, e_p, s, i_p;
};

std::vector<Reference> references() {
  std::vector<Reference> out;
  std::istringstream in(read_file(fixtures / "naff_reference.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    Reference r;
    w >> r.fixture >> r.epochs >> r.object >> r.kind >> r.g >> r.e_p >> r.s >> r.i_p;
    out.push_back(r);
  }
  return out;
}

TEST(NbodyHistories, AgreeWithAnIndependentAnalysis) {
  const std::vector<Reference> refs = references();
  ASSERT_EQ(refs.size(), 22u);
  const proper::ProperOptions opt;
  proper::AnalysisWorkspace ws;
  std::map<std::pair<std::string, int>, proper::ProperHistory> loaded;
  for (const Reference& r : refs) {
    const auto key = std::make_pair(r.fixture, r.epochs);
    if (!loaded.count(key))
      loaded.emplace(key, load(first_epochs(read_file(fixtures / (r.fixture + ".sal")), r.epochs)));
    const proper::ProperHistory& h = loaded.at(key);
    std::int32_t row = -1;
    for (std::size_t j = 0; j < h.object_of_row.size(); ++j)
      if (h.object_of_row[j] == r.object) row = static_cast<std::int32_t>(j);
    ASSERT_GE(row, 0) << r.fixture << " " << r.object;
    const proper::ProperElements p = proper::analyse_proper(h, row, opt, ws);
    const bool long_span = h.time.back() - h.time.front() > 4e6;  // 5 Myr, else 2.5
    const std::string what = r.fixture + " object " + std::to_string(r.object) + " epochs " +
                             std::to_string(r.epochs) + " flag " + std::to_string(p.flag);
    // Forced terms well above 1e-3 of the free one are there in every z: at
    // least g5, g6 and the free term.
    EXPECT_GE(p.z.terms.size(), 3u) << what;
    if (r.kind == "chaotic") {
      // No proper element to speak of, but flagged, and no split pair.
      EXPECT_NE(p.flag, 0) << what;
      EXPECT_NEAR(p.e_p, r.e_p, 0.01) << what;
      continue;
    }
    // The target tolerances: clean objects and those near resonances; twice
    // those on the half span.
    const double scale = (r.kind == "clean" ? 1.0 : 3.0) * (long_span ? 1.0 : 2.0);
    EXPECT_NEAR(p.g, r.g, 0.02 * scale) << what;
    EXPECT_NEAR(p.s, r.s, 0.02 * scale) << what;
    EXPECT_NEAR(p.e_p, r.e_p, 0.001 * scale) << what;
    EXPECT_NEAR(p.i_p, r.i_p, 0.03 * (r.kind == "clean" ? 1.0 : 5.0) * (long_span ? 1.0 : 2.0)) << what;
    if (long_span) {
      EXPECT_LE(p.sigma_e, 0.01) << what;
      EXPECT_LE(p.sigma_i, 0.5) << what;
    }
  }
}

TEST(NbodyHistories, UncertaintiesAreOneToTenTimesTheActualError) {
  // The actual error of e_p and i_p as the 5-Myr against the 2.5-Myr
  // analysis of the same history shows it; the uncertainties on 5 Myr lie
  // between 1 and 10 times it, and within sigma_e <= 0.01, sigma_i <= 0.5
  // degrees, for every asteroid (the chaotic Astraea too). Before, the free
  // line's covariance made them 10 to 270 times too large where the free
  // oscillation is modulated (Ceres' i, Pallas' e) and for clean lines.
  const proper::ProperOptions opt;
  proper::AnalysisWorkspace ws;
  int objects = 0;
  for (const char* name : {"belt_ceres_hygiea_iris", "belt_pallas_juno_vesta", "belt_eunomia_hebe",
                           "belt_flora_astraea"}) {
    const std::string text = read_file(fixtures / (std::string(name) + ".sal"));
    const proper::ProperHistory whole = load(text), half = load(first_epochs(text, 2501));
    ASSERT_EQ(whole.object_of_row, half.object_of_row);
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(whole.object_of_row.size()); ++r) {
      const proper::ProperElements a = proper::analyse_proper(whole, r, opt, ws);
      const proper::ProperElements b = proper::analyse_proper(half, r, opt, ws);
      const double de = std::abs(a.e_p - b.e_p), di = std::abs(a.i_p - b.i_p);
      const std::string what = std::string(name) + " object " + std::to_string(a.object) + " e " +
                               std::to_string(a.sigma_e / de) + " i " + std::to_string(a.sigma_i / di) +
                               " times the actual error";
      EXPECT_GE(a.sigma_e, de) << what;
      EXPECT_LE(a.sigma_e, 10 * de) << what;
      EXPECT_GE(a.sigma_i, di) << what;
      EXPECT_LE(a.sigma_i, 10 * di) << what;
      EXPECT_LE(a.sigma_e, 0.01) << what;
      EXPECT_LE(a.sigma_i, 0.5) << what;
      ++objects;
    }
  }
  EXPECT_EQ(objects, 10);
}

TEST(NbodyHistories, CeresModulatedInclinationIsTheMeanModulus) {
  // Ceres' free inclination term carries sidebands: the central line is
  // about 9.25 degrees, the modulus of zeta with the forced terms removed
  // 9.64 on average, as synthetic catalogues give it (9.65); the flag says so.
  const proper::ProperHistory h = load(read_file(fixtures / "belt_ceres_hygiea_iris.sal"));
  proper::AnalysisWorkspace ws;
  const proper::ProperElements p = proper::analyse_proper(h, 0, proper::ProperOptions{}, ws);
  ASSERT_EQ(p.object, 1);
  ASSERT_GE(p.zeta.free, 0);
  EXPECT_NEAR(p.i_p, 9.642, 0.01);
  EXPECT_LT(p.zeta.terms[static_cast<std::size_t>(p.zeta.free)].amplitude, 9.4);
  EXPECT_TRUE(p.flag & (proper::flag_modulated << proper::zeta_flag_shift));
  EXPECT_FALSE(p.flag & proper::flag_modulated);  // its z is one clean line
}

TEST(NbodyHistories, GiantPlanetsOwnFrequenciesMatchTheLiterature) {
  // g5 = 4.257, g6 = 28.245, s6 = -26.348 "/yr (Laskar 1990; Murray & Dermott
  // table 7.1 quotes Brouwer & van Woerkom's 4.30, 27.77, -26.34). The
  // integrator lumps the inner planets into the Sun and has its own step
  // error: within 0.5 %.
  const proper::ProperHistory h = load(read_file(fixtures / "giant_planets.sal"));
  proper::AnalysisWorkspace ws;
  const proper::ProperOptions opt;
  std::map<std::string, double> found;
  for (std::int32_t r = 0; r < 2; ++r) {
    const proper::ProperElements p = proper::analyse_proper(h, r, opt, ws);
    for (const auto* sig : {&p.z, &p.zeta})
      for (const proper::FoundTerm& t : sig->terms)
        if (!found.count(t.label)) found[t.label] = t.arcsec;
  }
  ASSERT_TRUE(found.count("g5") && found.count("g6") && found.count("s6"));
  EXPECT_NEAR(found["g5"], 4.257, 0.005 * 4.257);
  EXPECT_NEAR(found["g6"], 28.245, 0.005 * 28.245);
  EXPECT_NEAR(found["s6"], -26.348, 0.005 * 26.348);
}

TEST(NbodyHistories, SameBytesOnOneAndFourThreads) {
  const std::string text = read_file(fixtures / "belt_ceres_hygiea_iris.sal");
  std::string sal[2], det[2];
  for (int k = 0; k < 2; ++k) {
    suite_test::ScratchDir dir;
    dir.write("orbitas.sal", text);
    const suite_test::RunResult r =
        suite_test::run_tool_with_args("properfreq", dir, {"--threads", k == 0 ? "1" : "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    sal[k] = dir.read("properfreq.sal");
    det[k] = dir.read("properfreq.det");
  }
  EXPECT_EQ(sal[0], sal[1]);
  EXPECT_EQ(det[0], det[1]);
}

}  // namespace
