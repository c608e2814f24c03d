// How the CCE values at the grid points are obtained: the direct scan (one
// fosyl per grid point, O(n^2) per object) or the FFT-screened scan (real
// FFTs of about 2(n - 1) points and an error bound per point, O(n log n), then an
// exact fosyl only at the points of every peak test the bounds cannot rule
// out). Both give the same lines, bit for bit: every decision and every
// written number of the screened scan comes from exact fits (docs/EXACTNESS.md).
#pragma once

#include <cstdint>
#include <memory>

namespace spectral {

enum class GridMethod {
  direct,    // fosyl at every grid point: the reference, and the fallback
  screened,  // FFT screen, exact fosyl where a peak test is possible
};

struct GridScanOptions {
  GridMethod method = GridMethod::screened;
  // Shorter series take the direct scan; the screen takes every series of
  // 4 samples and more, and is the faster from about 20 on.
  std::int32_t min_screened_length = 4;
};

// What the scan of one object did, for tests and benchmarks.
struct GridFitCount {
  bool screened = false;          // false: the direct scan (chosen or fallen back to)
  std::int32_t grid_fits = 0;     // exact fosyl calls at grid points
  std::int32_t refined_fits = 0;  // fosyl calls at refined peak frequencies
};

// The screen's buffers (FFT arrays, estimates and bounds), one per thread,
// sized on first use and kept for later objects.
class ScreenWorkspace {
 public:
  ScreenWorkspace();
  ~ScreenWorkspace();
  ScreenWorkspace(ScreenWorkspace&&) noexcept;
  ScreenWorkspace& operator=(ScreenWorkspace&&) noexcept;

  struct Buffers;
  Buffers& buffers();

 private:
  std::unique_ptr<Buffers> buffers_;
};

}  // namespace spectral
