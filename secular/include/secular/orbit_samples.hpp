// Rings of heliocentric positions, one per orbit slot, at equally spaced mean
// longitudes. Slots and sample numbers count from 1, as the tools lay them out.
#pragma once

#include <array>

namespace secular {

inline constexpr int max_orbit_slots = 20;
inline constexpr int max_samples_per_orbit = 500;

struct OrbitSamples {
  using Ring = std::array<double, max_samples_per_orbit>;
  // Positions in AU in the frame of the elements: x toward the origin of
  // longitudes, z along the pole of the reference plane. Row slot-1, column
  // sample-1; a slot's samples are contiguous so that one ring streams through
  // the innermost loop of the double average.
  std::array<Ring, max_orbit_slots> x{}, y{}, z{};

  const double* x_ring(int slot) const { return x[slot - 1].data(); }
  const double* y_ring(int slot) const { return y[slot - 1].data(); }
  const double* z_ring(int slot) const { return z[slot - 1].data(); }
};

}  // namespace secular
