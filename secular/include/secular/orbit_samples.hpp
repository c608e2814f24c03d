// Rings of heliocentric positions, one per orbit slot, at equally spaced mean
// longitudes. Slots and samples count from 0; the numbers from 1 that messages
// and files show are formed where they are written.
#pragma once

#include <array>

namespace secular {

inline constexpr int max_orbit_slots = 20;
inline constexpr int max_samples_per_orbit = 500;

struct OrbitSamples {
  using Ring = std::array<double, max_samples_per_orbit>;
  // Positions in AU in the frame of the elements: x toward the origin of
  // longitudes, z along the pole of the reference plane. Row slot, column
  // sample; a slot's samples are contiguous so that one ring streams through
  // the innermost loop of the double average.
  std::array<Ring, max_orbit_slots> x{}, y{}, z{};

  const double* x_ring(int slot) const { return x[slot].data(); }
  const double* y_ring(int slot) const { return y[slot].data(); }
  const double* z_ring(int slot) const { return z[slot].data(); }
};

}  // namespace secular
