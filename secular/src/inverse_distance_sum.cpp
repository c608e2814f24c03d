#include "secular/inverse_distance_sum.hpp"
#include "secular/reference_loops.hpp"

#include <omp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ring_kernels.hpp"

namespace secular {

namespace {

long triple_key(const RingPairs& r, int j, int c, int p) {
  return (static_cast<long>(j) * r.copies + c) * r.planets + p;
}

// The reference loop, exactly as the average is written: j, c, p, l (order
// fixed: see EXACTNESS).
template <bool Watch>
CloseApproach plain_sums(const RingPairs& r, int j_begin, int j_end, const double* hill_radius,
                         CopyPlanetTable& sums) {
  CloseApproach close;
  const OrbitSamples& s = *r.samples;
  for (int j = j_begin; j < j_end; ++j) {
    for (int c = 0; c < r.copies; ++c) {
      const int body = r.first_body_slot + c;
      const double x = s.x_ring(body)[j];
      const double y = s.y_ring(body)[j];
      const double z = s.z_ring(body)[j];
      for (int p = 0; p < r.planets; ++p) {
        const int planet = r.first_planet_slot + p;
        const double* px = s.x_ring(planet);
        const double* py = s.y_ring(planet);
        const double* pz = s.z_ring(planet);
        double acc = 0.0;
        for (int l = 0; l < r.ns; ++l) {
          const double dx = x - px[l];
          const double dy = y - py[l];
          const double dz = z - pz[l];
          const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
          if constexpr (Watch) {
            if (d < hill_radius[p]) {
              close.key = triple_key(r, j, c, p);
              close.planet = p;
            }
          }
          acc += 1.0 / d;
        }
        sums[c][p] += acc;
      }
    }
  }
  return close;
}

// One body sample against one planet ring, as the plain loop forms it: the
// body samples left over after the last full group of lanes.
unsigned single_sum(const double* bx, const double* by, const double* bz, const double* px, const double* py,
                    const double* pz, int ns, bool watch, double radius, double* out) {
  const double x = *bx, y = *by, z = *bz;
  double acc = 0.0;
  bool inside = false;
  for (int l = 0; l < ns; ++l) {
    const double dx = x - px[l];
    const double dy = y - py[l];
    const double dz = z - pz[l];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (watch && d < radius) inside = true;
    acc += 1.0 / d;
  }
  *out = acc;
  return inside ? 1u : 0u;
}

struct PathKernel {
  ring_kernels::RingKernel kernel;
  int width;
};

PathKernel kernel_of(SumPath path) {
  switch (path) {
    case SumPath::sse2: return {ring_kernels::ring_sums_sse2, ring_kernels::sse2_width};
#if defined(SUITE_X86_KERNELS)
    case SumPath::avx2: return {ring_kernels::ring_sums_avx2, ring_kernels::avx2_width};
    case SumPath::avx512: return {ring_kernels::ring_sums_avx512, ring_kernels::avx512_width};
#endif
    default: return {single_sum, 1};
  }
}

// The work split into blocks of body samples: full groups of the kernel's
// width first, then the samples left over one by one.
struct Blocks {
  int j_begin, full, width, count;
  Blocks(const RingPairs& r, int w) : j_begin(r.j_begin), width(w) {
    const int n = r.j_end > r.j_begin ? r.j_end - r.j_begin : 0;
    full = n / w;
    count = full + n % w;
  }
  int first_sample(int b) const {
    return b < full ? j_begin + b * width : j_begin + full * width + (b - full);
  }
  int samples(int b) const { return b < full ? width : 1; }
};

// Block b of copy c against every planet: the sum of body sample j and planet
// p goes to rows[(j - j0) * stride + p]. Returns the loop position of the
// last close pair of the block, or -1.
long block_sums(const RingPairs& r, const PathKernel& k, const Blocks& blocks, int b, int c,
                const double* hill_radius, double* rows, int stride) {
  const OrbitSamples& s = *r.samples;
  const int j0 = blocks.first_sample(b), n = blocks.samples(b);
  const int body = r.first_body_slot + c;
  const double* bx = s.x_ring(body) + j0;
  const double* by = s.y_ring(body) + j0;
  const double* bz = s.z_ring(body) + j0;
  const ring_kernels::RingKernel kernel = n == k.width ? k.kernel : single_sum;
  const bool watch = hill_radius != nullptr;
  double out[ring_kernels::avx512_width];
  long key = -1;
  for (int p = 0; p < r.planets; ++p) {
    const int planet = r.first_planet_slot + p;
    const unsigned inside = kernel(bx, by, bz, s.x_ring(planet), s.y_ring(planet), s.z_ring(planet), r.ns,
                                   watch, watch ? hill_radius[p] : 0.0, out);
    for (int q = 0; q < n; ++q) rows[q * stride + p] = out[q];
    if (inside != 0) {
      int last = 31 - __builtin_clz(inside);  // the latest body sample with a close pair
      const long here = triple_key(r, j0 + last, c, p);
      if (here > key) key = here;
    }
  }
  return key;
}

CloseApproach close_of(const RingPairs& r, long key) {
  if (key < 0) return CloseApproach{};
  return CloseApproach{key, static_cast<int>(key % r.planets)};
}

// One thread: each block's sums are added to sums[c][p] as soon as they are
// formed, body sample by body sample.
long sums_in_one_thread(const RingPairs& r, const PathKernel& k, const double* hill_radius,
                        CopyPlanetTable& sums, const BodyGroupHook& before) {
  const Blocks blocks(r, k.width);
  double rows[ring_kernels::avx512_width * max_planets];
  long key = -1;
  for (int b = 0; b < blocks.count; ++b) {
    const int n = blocks.samples(b);
    for (int c = 0; c < r.copies; ++c) {
      if (before) before(c, blocks.first_sample(b), blocks.first_sample(b) + n);
      const long here = block_sums(r, k, blocks, b, c, hill_radius, rows, max_planets);
      if (here > key) key = here;
      for (int p = 0; p < r.planets; ++p)
        for (int q = 0; q < n; ++q) sums[c][p] += rows[q * max_planets + p];
    }
  }
  return key;
}

// Several threads: (block, copy) items in parallel, every (j, c, p) sum kept
// in its own place, then added to sums[c][p] in order j by one thread.
long sums_in_threads(const RingPairs& r, const PathKernel& k, const double* hill_radius,
                     CopyPlanetTable& sums, int threads, const BodyGroupHook& before) {
  const Blocks blocks(r, k.width);
  const int n = r.j_end > r.j_begin ? r.j_end - r.j_begin : 0;
  const int stride = r.copies * r.planets;
  // Kept between calls: driftcurve allocates nothing once running.
  static thread_local std::vector<double> per_sample;
  if (per_sample.size() < static_cast<std::size_t>(n) * stride)
    per_sample.resize(static_cast<std::size_t>(n) * stride);
  double* table = per_sample.data();
  const int items = blocks.count * r.copies;
  long key = -1;
#pragma omp parallel for num_threads(threads) schedule(dynamic) reduction(max : key)
  for (int item = 0; item < items; ++item) {
    const int b = item / r.copies, c = item % r.copies;
    if (before) before(c, blocks.first_sample(b), blocks.first_sample(b) + blocks.samples(b));
    double* rows =
        table + static_cast<std::size_t>(blocks.first_sample(b) - r.j_begin) * stride + c * r.planets;
    const long here = block_sums(r, k, blocks, b, c, hill_radius, rows, stride);
    if (here > key) key = here;
  }
  for (int j = 0; j < n; ++j)
    for (int c = 0; c < r.copies; ++c)
      for (int p = 0; p < r.planets; ++p)
        sums[c][p] += table[static_cast<std::size_t>(j) * stride + c * r.planets + p];
  return key;
}

// The same on a step team: the items handed out by the team, each item's
// last close pair kept in its own place and the largest taken afterwards.
long sums_on_team(const RingPairs& r, const PathKernel& k, const double* hill_radius, CopyPlanetTable& sums,
                  StepTeam& team, const BodyGroupHook& before) {
  const Blocks blocks(r, k.width);
  const int n = r.j_end > r.j_begin ? r.j_end - r.j_begin : 0;
  const int stride = r.copies * r.planets;
  const int items = blocks.count * r.copies;
  // Kept between calls: the evolution tool allocates nothing once running.
  static thread_local std::vector<double> per_sample;
  static thread_local std::vector<long> item_keys;
  if (per_sample.size() < static_cast<std::size_t>(n) * stride)
    per_sample.resize(static_cast<std::size_t>(n) * stride);
  if (item_keys.size() < static_cast<std::size_t>(items)) item_keys.resize(static_cast<std::size_t>(items));
  double* table = per_sample.data();
  long* keys = item_keys.data();
  const std::function<void(int)> item = [&](int it) {
    const int b = it / r.copies, c = it % r.copies;
    if (before) before(c, blocks.first_sample(b), blocks.first_sample(b) + blocks.samples(b));
    double* rows =
        table + static_cast<std::size_t>(blocks.first_sample(b) - r.j_begin) * stride + c * r.planets;
    keys[it] = block_sums(r, k, blocks, b, c, hill_radius, rows, stride);
  };
  team.run(items, item);
  long key = -1;
  for (int it = 0; it < items; ++it)
    if (keys[it] > key) key = keys[it];
  for (int j = 0; j < n; ++j)
    for (int c = 0; c < r.copies; ++c)
      for (int p = 0; p < r.planets; ++p)
        sums[c][p] += table[static_cast<std::size_t>(j) * stride + c * r.planets + p];
  return key;
}

SumPath path_from_environment() {
  SumPath path = SumPath::avx512;
  if (const char* named = std::getenv("SUITE_SUM_PATH")) {
    if (std::strcmp(named, "plain") == 0)
      path = SumPath::plain;
    else if (std::strcmp(named, "sse2") == 0)
      path = SumPath::sse2;
    else if (std::strcmp(named, "avx2") == 0)
      path = SumPath::avx2;
  }
  while (!sum_path_available(path)) path = static_cast<SumPath>(static_cast<int>(path) - 1);
  return path;
}

}  // namespace

bool sum_path_available(SumPath path) {
  switch (path) {
    case SumPath::plain: return true;
    case SumPath::sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
#if defined(SUITE_X86_KERNELS)
    case SumPath::avx2: return __builtin_cpu_supports("avx2");
    case SumPath::avx512: return __builtin_cpu_supports("avx512f");
#endif
    default: return false;
  }
}

SumPath chosen_sum_path() {
  static const SumPath chosen = path_from_environment();
  return chosen;
}

const char* sum_path_name(SumPath path) {
  switch (path) {
    case SumPath::plain: return "plain";
    case SumPath::sse2: return "sse2";
    case SumPath::avx2: return "avx2";
    case SumPath::avx512: return "avx512";
  }
  return "plain";
}

int default_sum_threads() { return omp_in_parallel() ? 1 : omp_get_max_threads(); }

CloseApproach add_inverse_distances_on(const RingPairs& rings, const double* hill_radius,
                                       CopyPlanetTable& sums, SumPath path, int threads,
                                       const BodyGroupHook& before) {
  if (path == SumPath::plain && threads <= 1) {
    if (before)
      for (int c = 0; c < rings.copies; ++c) before(c, rings.j_begin, rings.j_end);
    if (hill_radius != nullptr) return plain_sums<true>(rings, rings.j_begin, rings.j_end, hill_radius, sums);
    plain_sums<false>(rings, rings.j_begin, rings.j_end, nullptr, sums);
    return CloseApproach{};
  }
  const PathKernel k = kernel_of(path);
  const long key = threads <= 1 ? sums_in_one_thread(rings, k, hill_radius, sums, before)
                                : sums_in_threads(rings, k, hill_radius, sums, threads, before);
  return close_of(rings, key);
}

CloseApproach add_inverse_distances_on_team(const RingPairs& rings, const double* hill_radius,
                                            CopyPlanetTable& sums, SumPath path, StepTeam& team,
                                            const BodyGroupHook& before) {
  if (team.threads() <= 1) return add_inverse_distances_on(rings, hill_radius, sums, path, 1, before);
  return close_of(rings, sums_on_team(rings, kernel_of(path), hill_radius, sums, team, before));
}

void add_inverse_distances(const RingPairs& rings, CopyPlanetTable& sums) {
  add_inverse_distances_on(rings, nullptr, sums, chosen_sum_path(), default_sum_threads());
}

void add_inverse_distances_plain(const RingPairs& rings, CopyPlanetTable& sums) {
  plain_sums<false>(rings, rings.j_begin, rings.j_end, nullptr, sums);
}

CloseApproach add_inverse_distances_watched(const RingPairs& rings, const double* hill_radius,
                                            CopyPlanetTable& sums) {
  return add_inverse_distances_on(rings, hill_radius, sums, chosen_sum_path(), default_sum_threads());
}

CloseApproach add_inverse_distances_watched_plain(const RingPairs& rings, const double* hill_radius,
                                                  CopyPlanetTable& sums) {
  return plain_sums<true>(rings, rings.j_begin, rings.j_end, hill_radius, sums);
}

}  // namespace secular
