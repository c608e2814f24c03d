#include "extract/track_copy.hpp"

#include <string>

#include "extract/track_file_name.hpp"
#include "history/history.hpp"

namespace extract {

using namespace text_layer;

void copy_track(TextLayer& io) {
  // The header labels end in the columns of the record's fields; the text
  // is 170 characters, trailing blanks included.
  std::string header =
      "        t          a          e       i    nodo  argper anomed   obj     k         h            q"
      "          p";
  header.resize(170, ' ');

  io.write_free(stdout_unit, {"Este programa lee los archivos orbitas.sal"});
  io.write_free(stdout_unit, {"y genera elementos t a e i nod w M N k h q p"});
  io.write_free(stdout_unit, {});
  io.write_free(stdout_unit, {"Ingrese el numero de objeto"});
  // A null answer ("," or "/") leaves the number as it was: it is refused
  // rather than taken as 0; any number given, -2147483648 included, goes to
  // the range check of the file name.
  std::int32_t object = 0;
  io.read_free(stdin_unit, {object});
  if (io.values_given() == 0) throw ProgramError("no object number from 0 to 9999 was given");
  const std::string track_file = track_file_name(object);

  orbit_history::open_history(io);
  const int track_unit = 2;
  io.open_append(track_unit, track_file);
  io.write_free(track_unit, {std::string_view(header)});
  orbit_history::skip_history_header(io);

  static const FieldFormat record = FieldFormat::parse("(F14.3,F12.6,F9.6,4F7.2,I5,2F11.7,2F12.6)");
  orbit_history::EpochBlock block;
  orbit_history::ObjectElements o;
  while (orbit_history::read_epoch_record(io, block)) {
    // The copy ends at the first epoch without a record of the object
    // (a block with n = 0 included; a negative n has no records and the
    // scan goes on).
    std::int32_t others = 0;
    for (std::int32_t r = 0; r < block.n; ++r) {
      orbit_history::read_object_record(io, o);
      if (o.number != object) {
        ++others;
        continue;
      }
      const orbit_history::ElementSet& el = o.elements;
      const auto [k, h] = orbit_history::ecc_vector(el.e, el.node, el.argper);
      const auto [q, p] = orbit_history::inc_vector(el.i, el.node);
      io.write_fields(track_unit, record,
                      {block.t, el.a, el.e, el.i, el.node, el.argper, el.M, o.number, k, h, q, p});
    }
    if (others == block.n) break;
  }
  orbit_history::close_history(io);
  io.close_unit(track_unit);
}

}  // namespace extract
