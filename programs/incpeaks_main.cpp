// incpeaks: spectral lines of the inclination vector's p = i sin(node) for
// every object of orbitas.sal.
#include "line_search_program.hpp"

int main() {
  return spectral::run_line_search({"incpeaks", "incpeaks.sal", "incpeaks.det", spectral::inclination_p});
}
