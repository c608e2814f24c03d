// Writes orbitas.sal (and the planted values, model.txt) from a known linear
// secular model, for trying properfreq by hand and for its benchmark:
//   properfreq_history [seed] [objects] [epochs] [dt years] [dropouts 0|1]
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "proper/secular_model_history.hpp"

int main(int argc, char** argv) {
  proper::ModelSettings s;
  if (argc > 1) s.seed = std::strtoull(argv[1], nullptr, 10);
  if (argc > 2) s.objects = std::atoi(argv[2]);
  if (argc > 3) s.epochs = std::atoi(argv[3]);
  if (argc > 4) s.dt = std::atof(argv[4]);
  if (argc > 5 && std::atoi(argv[5]) != 0) s.dropout_fraction = s.gap_fraction = 0.3;
  const proper::ModelHistory h = proper::make_model_history(s);
  std::ofstream("orbitas.sal", std::ios::binary) << h.text;
  std::ofstream truth("model.txt");
  truth << "# object a g e_p s i_p (arcsec/yr, degrees)\n";
  truth.precision(17);
  for (const auto& o : h.objects)
    truth << o.number << ' ' << o.a << ' ' << o.free_z.arcsec << ' ' << o.free_z.amplitude << ' '
          << o.free_zeta.arcsec << ' ' << o.free_zeta.amplitude << '\n';
  return 0;
}
