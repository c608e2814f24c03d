// Reader of the orbit history `orbitas.sal`: two header lines, then epoch
// blocks of an epoch record (t, n) followed by n object records (number,
// a, e, i, node, argper, M), every record read free-form.
#pragma once

#include <cstdint>
#include <utility>

#include "text/text_layer.hpp"

namespace orbit_history {

inline constexpr int history_unit = 1;
inline constexpr const char* history_file = "orbitas.sal";

// Osculating heliocentric elements of one object, angles in degrees.
struct ElementSet {
  double a = 0;       // semimajor axis, AU
  double e = 0;       // eccentricity
  double i = 0;       // inclination, degrees
  double node = 0;    // longitude of the ascending node, degrees
  double argper = 0;  // argument of perihelion, degrees
  double M = 0;       // mean anomaly, degrees
};

struct ObjectElements {
  std::int32_t number = 0;  // object number, the link between epochs
  ElementSet elements;
};

struct EpochBlock {
  double t = 0;        // epoch time, integrator's time unit
  std::int32_t n = 0;  // object records that follow; n <= 0: none
};

// Opens orbitas.sal on unit 1 with open_default (a missing file is created
// empty), positioned at the first header line.
void open_history(text_layer::TextLayer& io);
// Consumes the two header lines.
void skip_history_header(text_layer::TextLayer& io);
// Reads the next epoch record. With end detection, returns false at the end
// of the history; without it, the end of the file is an input error.
bool read_epoch_record(text_layer::TextLayer& io, EpochBlock& block, bool end_detection = true);
// Reads the next object record of the current block (no end detection) into
// the caller's record, in place: a null value or a slash leaves what the
// record held from the one before, so a reader keeps one record for the pass.
void read_object_record(text_layer::TextLayer& io, ObjectElements& record);
void close_history(text_layer::TextLayer& io);

inline constexpr double deg_to_rad = 0.017453292519943295;  // atan(1)*4/180

// Eccentricity vector (k, h) = e (cos w, sin w), w = (node + argper) in
// radians, the sum taken in degrees and not reduced.
std::pair<double, double> ecc_vector(double e, double node, double argper);
// Inclination vector (q, p) = i (cos node, sin node), amplitude in degrees.
std::pair<double, double> inc_vector(double i, double node);

// The one component a line search uses, with only its sine formed: h of
// ecc_vector and p of inc_vector, the same bits (the C library's sin and
// the sine of its sincos are one computation).
double ecc_h(double e, double node, double argper);
double inc_p(double i, double node);

// Such a component as factor times the sine of an angle: ecc_h is
// e * sin(angle) with e and the angle of ecc_h_term, inc_p likewise, so
// that a reader may take many records' sines at once.
struct SineTerm {
  double factor, angle;
};
inline SineTerm ecc_h_term(double e, double node, double argper) { return {e, (node + argper) * deg_to_rad}; }
inline SineTerm inc_p_term(double i, double node) { return {i, node * deg_to_rad}; }

}  // namespace orbit_history
