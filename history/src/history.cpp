#include "history/history.hpp"

#include <cmath>

namespace orbit_history {

void open_history(text_layer::TextLayer& io) { io.open_default(history_unit, history_file); }

void skip_history_header(text_layer::TextLayer& io) {
  io.read_text_line(history_unit);
  io.read_text_line(history_unit);
}

bool read_epoch_record(text_layer::TextLayer& io, EpochBlock& block, bool end_detection) {
  return io.read_free(history_unit, {block.t, block.n}, end_detection);
}

void read_object_record(text_layer::TextLayer& io, ObjectElements& o) {
  ElementSet& el = o.elements;
  io.read_free(history_unit, {o.number, el.a, el.e, el.i, el.node, el.argper, el.M});
}

void close_history(text_layer::TextLayer& io) { io.close_unit(history_unit); }

std::pair<double, double> ecc_vector(double e, double node, double argper) {
  const double varpi = (node + argper) * deg_to_rad;
  return {e * std::cos(varpi), e * std::sin(varpi)};
}

std::pair<double, double> inc_vector(double i, double node) {
  const double n = node * deg_to_rad;
  return {i * std::cos(n), i * std::sin(n)};
}

double ecc_h(double e, double node, double argper) {
  const SineTerm t = ecc_h_term(e, node, argper);
  return t.factor * std::sin(t.angle);
}

double inc_p(double i, double node) {
  const SineTerm t = inc_p_term(i, node);
  return t.factor * std::sin(t.angle);
}

}  // namespace orbit_history
