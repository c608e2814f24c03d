#include "extract/track_copy.hpp"

#include <omp.h>

#include <string>

#include "extract/track_file_name.hpp"
#include "history/epoch_reading.hpp"
#include "history/history.hpp"

namespace extract {

using namespace text_layer;

namespace {
constexpr int track_unit = 2;
}  // namespace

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
  io.open_append(track_unit, track_file);
  io.write_free(track_unit, {std::string_view(header)});
  orbit_history::skip_history_header(io);

  static const FieldFormat record = FieldFormat::parse("(F14.3,F12.6,F9.6,4F7.2,I5,2F11.7,2F12.6)");
  // The copy ends at the first epoch without a record of the object (a
  // block with n = 0 included; a negative n has no records and the scan
  // goes on). The numbers are converted on OMP_NUM_THREADS threads (all
  // cores by default); the records are written in file order.
  struct Copy final : orbit_history::EpochSink {
    TextLayer& io;
    const FieldFormat& format;
    std::int32_t object;
    bool in_block = false;
    orbit_history::EpochBlock block;
    std::int32_t others = 0;

    Copy(TextLayer& io, const FieldFormat& format, std::int32_t object)
        : io(io), format(format), object(object) {}
    void epoch(const orbit_history::EpochBlock& b) override {
      in_block = true;
      block = b;
      others = 0;
    }
    void record(const orbit_history::ObjectElements& o, double) override {
      if (o.number != object) {
        ++others;
        return;
      }
      const orbit_history::ElementSet& el = o.elements;
      const auto [k, h] = orbit_history::ecc_vector(el.e, el.node, el.argper);
      const auto [q, p] = orbit_history::inc_vector(el.i, el.node);
      io.write_fields(track_unit, format,
                      {block.t, el.a, el.e, el.i, el.node, el.argper, el.M, o.number, k, h, q, p});
    }
    bool more() override { return !(in_block && others == block.n); }
  } copy(io, record, object);
  orbit_history::EpochBlock block;
  orbit_history::ObjectElements o;
  orbit_history::EpochReading how;
  how.threads = omp_get_max_threads();
  orbit_history::read_epochs(io, block, o, copy, how);
  orbit_history::close_history(io);
  io.close_unit(track_unit);
}

}  // namespace extract
