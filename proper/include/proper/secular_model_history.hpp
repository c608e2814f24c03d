// Orbit histories made from known linear secular models, for the tests and
// benchmarks of properfreq: per object a free term and forced terms at the
// planets' frequencies in z = e exp(i varpi) and zeta = i exp(i Omega),
//   z(t)    = e_p exp(i(g t + phi))  + sum_j E_j exp(i(g_j t + beta_j))  + noise,
//   zeta(t) = i_p exp(i(s t + psi)) + sum_j I_j exp(i(s_j t + gamma_j)) + noise,
// frequencies in arcsec/yr, t in years; written as orbitas.sal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace proper {

struct PlantedTerm {
  double arcsec = 0;     // frequency, arcsec/yr
  double amplitude = 0;  // e for z, degrees for zeta
  double phase = 0;      // degrees at t = 0
};

struct PlantedObject {
  std::int32_t number = 0;
  double a = 0;                   // AU
  PlantedTerm free_z, free_zeta;  // g, e_p; s, i_p
  std::vector<PlantedTerm> forced_z, forced_zeta;
  std::int32_t last_epoch = 0;        // drop-out: records up to this epoch only (0-based)
  std::vector<std::int32_t> missing;  // epochs without a record (gaps), increasing
};

struct ModelSettings {
  std::uint64_t seed = 1;
  std::int32_t objects = 100;
  std::int32_t epochs = 5100;
  double dt = 1000;                    // years between epochs
  double g_low = 30, g_high = 70;      // free g, arcsec/yr
  double e_low = 0.02, e_high = 0.25;  // proper e
  double s_low = -70, s_high = -20;    // free s, arcsec/yr
  double i_low = 1, i_high = 15;       // proper i, degrees
  // Forced terms: frequency, amplitude range.
  std::vector<double> forced_g = {4.257, 28.245};
  std::vector<double> forced_e_low = {0.01, 0.005}, forced_e_high = {0.04, 0.03};
  std::vector<double> forced_s = {-26.348, -17.755};
  std::vector<double> forced_i_low = {0.3, 0.05}, forced_i_high = {1.5, 0.3};
  double e_noise = 2e-5;        // per component of z
  double i_noise = 1e-4;        // degrees, per component of zeta
  double dropout_fraction = 0;  // objects that drop out after 60..100 % of the epochs
  double gap_fraction = 0;      // objects with missing epochs (1 % of their epochs)
};

struct ModelHistory {
  std::vector<PlantedObject> objects;
  std::vector<double> times;  // years
  std::string text;           // orbitas.sal
};

// Deterministic for a seed (its own generator and distributions).
ModelHistory make_model_history(const ModelSettings& settings);

}  // namespace proper
