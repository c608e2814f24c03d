// Kepler's equation for a whole ring of samples: one sample at a time, or
// four lanes at a time on processors with AVX2 and FMA. The lanes carry the
// C library's own sine, operation by operation, so both give the same bits;
// the lanes run only where the library's sine passes a check against them.
//
// Cost: the substitution takes some 28/(1 - e) sines per sample near e = 1;
// the lanes form about four times as many per second as the scalar loop,
// whose sines wait on one another.
#pragma once

namespace secular {

enum class KeplerPath { scalar, lanes };

// True where the lanes can run: the processor has AVX2 and FMA (where the C
// library runs its sine's FMA form) and the library's sine gives the lanes'
// bits on a set of arguments along every branch of its algorithm (checked
// once).
bool kepler_lanes_available();

// The path the programs take: lanes where available, unless SUITE_SUM_PATH
// asks for the plain or SSE2 path (which turn the vector lanes off here as
// in the double sum). Even on the lanes path, orbits with |e| from 0.9995
// on, where refusals begin, are solved one sample at a time.
KeplerPath chosen_kepler_path();

// E[k] = solve_kepler(M[k], e) for k < n, bit for bit, on `path` (lanes
// where available, else one by one). Returns n, or the first sample (in
// order) whose substitution does not settle within the step limit; every
// sample before it is solved.
int solve_kepler_in_order(const double* M, int n, double e, double* E, KeplerPath path);

// The same, throwing SamplingFault as solve_kepler does when a sample does
// not settle.
void solve_kepler_each(const double* M, int n, double e, double* E, KeplerPath path);

}  // namespace secular
