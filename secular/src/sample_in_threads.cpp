#include "secular/sample_in_threads.hpp"

#include <atomic>

#include "secular/orbit_sampling.hpp"

namespace secular {

namespace {

// Samples per part: small enough for several parts per thread, large enough
// that a part outweighs handing it out.
constexpr int part_samples = 25;

}  // namespace

bool sample_orbits_in_threads(const SecularOrbit* orbits, int count, int first_slot, int ns,
                              OrbitSamples& samples, int threads) {
  const int parts_per_orbit = (ns + part_samples - 1) / part_samples;
  const int parts = count * parts_per_orbit;
  std::atomic<bool> refused{false};
#pragma omp parallel for num_threads(threads) schedule(dynamic) if (threads > 1)
  for (int k = 0; k < parts; ++k) {
    const int o = k / parts_per_orbit, part = k % parts_per_orbit;
    const int k_begin = part * part_samples;
    const int k_end = k_begin + part_samples <= ns ? k_begin + part_samples : ns;
    try {
      sample_orbit_part(orbits[o], first_slot + o, ns, k_begin, k_end, samples);
    } catch (const SamplingFault&) {
      refused.store(true);
    }
  }
  return !refused.load();
}

}  // namespace secular
