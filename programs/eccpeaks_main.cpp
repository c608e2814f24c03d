// eccpeaks: spectral lines of the eccentricity vector's h = e sin(node + argper)
// for every object of orbitas.sal.
#include "line_search_program.hpp"

int main() {
  return spectral::run_line_search({"eccpeaks", "eccpeaks.sal", "eccpeaks.det", spectral::eccentricity_h});
}
