// Explicit embedded Runge-Kutta pairs with step-size control, for the
// secular motion in k, h, q, p.
//   dopri5: Dormand & Prince, "A family of embedded Runge-Kutta formulae",
//           J. Comput. Appl. Math. 6 (1980) 19-26; order 5 with an embedded
//           order 4, seven stages, the last one the first of the next step
//           (six evaluations per step). Coefficients as in Hairer, Norsett &
//           Wanner, Solving Ordinary Differential Equations I, 2nd ed.,
//           Table II.5.2.
//   bs32:   Bogacki & Shampine, "A 3(2) pair of Runge-Kutta formulas",
//           Appl. Math. Lett. 2 (1989) 321-325; order 3 with an embedded
//           order 2, four stages, the last one reused (three evaluations).
//   dop853: Dormand & Prince's pair of order 8 with error estimators of
//           orders 5 and 3 (Hairer, Norsett & Wanner, Section II.10, and
//           their code DOP853): twelve evaluations per step (the derivative
//           at the new point is the next step's first stage), three more in
//           a step that holds output times, for its continuous extension of
//           order 7. Its error is their combined estimate
//           |h| e5^2 / sqrt(e5^2 + 0.01 e3^2) in the same scaled norm.
// All step with the higher order (local extrapolation). The error norm and
// the step-size rule are those of Hairer, Norsett & Wanner, eqs. (II.4.11)
// and (II.4.13): sc_i = tol (1 + max(|y0_i|, |y1_i|)), err = rms(d_i / sc_i),
// h_new = h min(5, max(0.2, 0.9 err^(-1/(q+1)))) with q the lower order,
// no growth right after a rejected step. Between the ends of a step the
// solution is interpolated (dense output): for dopri5 by its continuous
// extension of order 4 (Hairer, Norsett & Wanner, Section II.6, the
// coefficients of their code DOPRI5), for bs32 by the cubic Hermite
// polynomial through both ends and their slopes (order 3).
#pragma once

#include <array>
#include <functional>
#include <limits>
#include <string_view>

namespace secular {

inline constexpr int max_rk_stages = 7;

struct EmbeddedPair {
  std::string_view name;
  int stages;
  int lower_order;  // q of the step-size rule
  std::array<double, max_rk_stages> c;
  std::array<std::array<double, max_rk_stages>, max_rk_stages> a;  // a[stage][earlier stage]
  std::array<double, max_rk_stages> b;                             // the solution (higher order)
  std::array<double, max_rk_stages> b_error;                       // higher minus lower order weights
  // The dense output's fifth term, h sum d_s k_s; all zero: cubic Hermite.
  std::array<double, max_rk_stages> dense;
  // dop853 keeps its coefficients apart (sixteen stages).
  enum class Form { tableau, dop853 } form = Form::tableau;
};

// The pair of that name, or null; names in pair_names order ("dopri5, bs32, dop853").
const EmbeddedPair* find_embedded_pair(std::string_view name);
std::string_view embedded_pair_names();

using OdeState = std::array<double, 4>;
// dy/dt at y, for an autonomous system.
using OdeRates = std::function<OdeState(const OdeState&)>;
// dy/dt at (t, y), for a system whose rates also depend on the time (the
// time of each stage is t + c h of its step).
using OdeRatesAt = std::function<OdeState(double t, const OdeState&)>;

struct IntegrationCount {
  long accepted = 0, rejected = 0, evaluations = 0;
};

// The smallest tolerance the pairs take: ten times the spacing of doubles
// at 1, the limit of Hairer and Wanner's code DOPRI5 ("tolerances are too
// small"). An error below it is under the rounding of the state itself, and
// the step control would settle on the rounding noise of the rates, taking
// steps without end.
inline constexpr double smallest_tolerance = 10.0 * std::numeric_limits<double>::epsilon();

// Accepted steps allowed between two output times (DOPRI5's NMAX): a run
// whose steps settle on the rounding noise of the rates stops there.
inline constexpr long max_steps_per_output = 100000;

// Why an integration stopped short: the step needed to meet the tolerance
// fell below the floor (1e-10 of the requested interval), took more than
// max_steps_per_output steps to the next output time, or was lost in the
// rounding of t; or an evaluation gave a non-finite rate.
struct IntegrationFault {
  enum class Reason { step_too_small, step_limit, step_below_time_rounding, non_finite } reason;
  double t;  // where it stopped
};

// Integrates dy/dt = f(y) with one pair and tolerance and gives the solution
// at output times, which must follow each other in one direction. The steps
// go as far as the tolerance allows, past output times, and the solution at
// an output time inside a step is interpolated, so that close output times
// cost no extra steps (the caller evaluates the rates there if it needs
// them).
class AdaptiveIntegrator {
 public:
  // A tolerance below smallest_tolerance (or not a number) is refused:
  // std::invalid_argument.
  AdaptiveIntegrator(const EmbeddedPair& pair, double tol, OdeRates f);
  AdaptiveIntegrator(const EmbeddedPair& pair, double tol, OdeRatesAt f);

  // Starts at (t, y) with f(y) = dy already known; `span` is the first
  // output interval, whose sign sets the direction and whose size bounds the
  // first step (chosen by the rule of Hairer, Norsett & Wanner, Section II.4,
  // which costs one evaluation) and sets the floor of the steps, 1e-10 of it.
  void start(double t, const OdeState& y, const OdeState& dy, double span);

  // The solution at t_out; throws IntegrationFault.
  const OdeState& advance_to(double t_out);

  const OdeState& state() const { return y_out_; }
  double time() const { return t_out_; }
  const IntegrationCount& count() const { return count_; }

 private:
  OdeState eval(double t, const OdeState& y);
  void step();  // one accepted step from (t_, y_), after any rejections
  void step_dop853();
  // The next step's size after an accepted step of size h with error err,
  // and after a refused one (ok false: the rates were not finite).
  void grow_after_accepted(double h, double err);
  void shrink_after_refused(double h, double err, bool ok);
  OdeState interpolate(double t);
  OdeState interpolate_dop853(double t);

  const EmbeddedPair& pair_;
  double tol_;
  OdeRatesAt f_;
  double dir_ = 1.0, floor_ = 0.0, h_ = 0.0;
  bool rejected_last_ = false;
  // The last accepted step, from (t_prev_, y_prev_) over h_prev_ to (t_, y_).
  double t_ = 0.0, t_prev_ = 0.0, h_prev_ = 0.0;
  OdeState y_{}, dy_{}, y_prev_{};
  std::array<OdeState, max_rk_stages> k_{};
  // dop853: the last step's stages 1-13 and, once an output time needed
  // them, the coefficients of its continuous extension.
  std::array<OdeState, 13> k853_{};
  std::array<OdeState, 8> cont_{};
  bool cont_ready_ = false;
  double t_out_ = 0.0;
  OdeState y_out_{};
  IntegrationCount count_;
};

}  // namespace secular
