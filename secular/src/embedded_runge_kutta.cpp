#include "secular/embedded_runge_kutta.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "dop853_coefficients.hpp"

namespace secular {

namespace {

// Dormand-Prince 5(4), Hairer, Norsett & Wanner, Table II.5.2.
constexpr EmbeddedPair dopri5{
    "dopri5",
    7,
    4,
    {0.0, 1.0 / 5.0, 3.0 / 10.0, 4.0 / 5.0, 8.0 / 9.0, 1.0, 1.0},
    {{{},
      {1.0 / 5.0},
      {3.0 / 40.0, 9.0 / 40.0},
      {44.0 / 45.0, -56.0 / 15.0, 32.0 / 9.0},
      {19372.0 / 6561.0, -25360.0 / 2187.0, 64448.0 / 6561.0, -212.0 / 729.0},
      {9017.0 / 3168.0, -355.0 / 33.0, 46732.0 / 5247.0, 49.0 / 176.0, -5103.0 / 18656.0},
      {35.0 / 384.0, 0.0, 500.0 / 1113.0, 125.0 / 192.0, -2187.0 / 6784.0, 11.0 / 84.0}}},
    {35.0 / 384.0, 0.0, 500.0 / 1113.0, 125.0 / 192.0, -2187.0 / 6784.0, 11.0 / 84.0, 0.0},
    {35.0 / 384.0 - 5179.0 / 57600.0, 0.0, 500.0 / 1113.0 - 7571.0 / 16695.0, 125.0 / 192.0 - 393.0 / 640.0,
     -2187.0 / 6784.0 + 92097.0 / 339200.0, 11.0 / 84.0 - 187.0 / 2100.0, -1.0 / 40.0},
    {-12715105075.0 / 11282082432.0, 0.0, 87487479700.0 / 32700410799.0, -10690763975.0 / 1880347072.0,
     701980252875.0 / 199316789632.0, -1453857185.0 / 822651844.0, 69997945.0 / 29380423.0}};

// Bogacki-Shampine 3(2).
constexpr EmbeddedPair bs32{
    "bs32",
    4,
    2,
    {0.0, 1.0 / 2.0, 3.0 / 4.0, 1.0},
    {{{}, {1.0 / 2.0}, {0.0, 3.0 / 4.0}, {2.0 / 9.0, 1.0 / 3.0, 4.0 / 9.0}}},
    {2.0 / 9.0, 1.0 / 3.0, 4.0 / 9.0, 0.0},
    {2.0 / 9.0 - 7.0 / 24.0, 1.0 / 3.0 - 1.0 / 4.0, 4.0 / 9.0 - 1.0 / 3.0, -1.0 / 8.0},
    {}};

// Dormand-Prince 8(5,3): its coefficients are in dop853_coefficients.hpp.
constexpr EmbeddedPair dop853_pair{"dop853", 12, 7, {}, {}, {}, {}, {}, EmbeddedPair::Form::dop853};

constexpr double safety = 0.9, grow_max = 5.0, shrink_min = 0.2;
// Below this fraction of the first output interval a step is taken as a
// failure to meet the tolerance (it would otherwise creep on for ever).
constexpr double step_floor = 1e-10;

bool finite(const OdeState& y) {
  for (double v : y)
    if (!std::isfinite(v)) return false;
  return true;
}

double rms_scaled(const OdeState& d, const OdeState& y0, const OdeState& y1, double tol) {
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double sc = tol * (1.0 + std::max(std::fabs(y0[i]), std::fabs(y1[i])));
    sum += (d[i] / sc) * (d[i] / sc);
  }
  return std::sqrt(sum / 4.0);
}

}  // namespace

const EmbeddedPair* find_embedded_pair(std::string_view name) {
  if (name == dopri5.name) return &dopri5;
  if (name == bs32.name) return &bs32;
  if (name == dop853_pair.name) return &dop853_pair;
  return nullptr;
}

std::string_view embedded_pair_names() { return "dopri5, bs32, dop853"; }

AdaptiveIntegrator::AdaptiveIntegrator(const EmbeddedPair& pair, double tol, OdeRates f)
    : AdaptiveIntegrator(pair, tol,
                         OdeRatesAt([f = std::move(f)](double, const OdeState& y) { return f(y); })) {}

AdaptiveIntegrator::AdaptiveIntegrator(const EmbeddedPair& pair, double tol, OdeRatesAt f)
    : pair_(pair), tol_(tol), f_(std::move(f)) {
  if (!(tol >= smallest_tolerance))
    throw std::invalid_argument("a tolerance below ten times the spacing of doubles at 1 cannot be met");
}

OdeState AdaptiveIntegrator::eval(double t, const OdeState& y) {
  ++count_.evaluations;
  return f_(t, y);
}

void AdaptiveIntegrator::start(double t, const OdeState& y, const OdeState& dy, double span) {
  t_ = t_prev_ = t_out_ = t;
  y_ = y_prev_ = y_out_ = y;
  dy_ = dy;
  h_ = h_prev_ = 0.0;
  rejected_last_ = false;
  dir_ = span < 0.0 ? -1.0 : 1.0;
  floor_ = step_floor * std::fabs(span);
  if (span == 0.0 || !finite(dy)) return;
  // Hairer, Norsett & Wanner, Section II.4, "Starting Step Size", with the
  // norms weighted as in the error test.
  const OdeState zero{};
  const double d0 = rms_scaled(y, y, zero, tol_);
  const double d1 = rms_scaled(dy, y, zero, tol_);
  const double dir = span > 0.0 ? 1.0 : -1.0;
  double h0 = (d0 < 1e-5 || d1 < 1e-5) ? 1e-6 : 0.01 * d0 / d1;
  // A tolerance near the smallest doubles overflows the norms: start small
  // and let the control find the step (or give up at its floor).
  if (!(h0 > 0.0) || !std::isfinite(h0)) h0 = 1e-6 * std::fabs(span);
  h0 = std::min(h0, std::fabs(span));
  OdeState y1;
  for (int i = 0; i < 4; ++i) y1[i] = y[i] + dir * h0 * dy[i];
  const OdeState dy1 = eval(t + dir * h0, y1);
  OdeState change;
  for (int i = 0; i < 4; ++i) change[i] = dy1[i] - dy[i];
  const double d2 = rms_scaled(change, y, zero, tol_) / h0;
  const double dmax = std::max(d1, d2);
  const double h1 =
      dmax <= 1e-15 ? std::max(1e-6, h0 * 1e-3) : std::pow(0.01 / dmax, 1.0 / (pair_.lower_order + 1));
  h_ = dir * std::min({100.0 * h0, std::isfinite(h1) && h1 > 0.0 ? h1 : h0, std::fabs(span)});
}

void AdaptiveIntegrator::step() {
  if (pair_.form == EmbeddedPair::Form::dop853) return step_dop853();
  std::array<OdeState, max_rk_stages> k{};
  for (;;) {
    if (!finite(dy_)) throw IntegrationFault{IntegrationFault::Reason::non_finite, t_};
    const double h = h_;
    if (t_ + h == t_) throw IntegrationFault{IntegrationFault::Reason::step_below_time_rounding, t_};
    k[0] = dy_;
    OdeState y1{};
    bool ok = true;
    for (int s = 1; s < pair_.stages && ok; ++s) {
      OdeState ys;
      for (int i = 0; i < 4; ++i) {
        double inc = 0.0;
        for (int j = 0; j < s; ++j) inc += pair_.a[s][j] * k[j][i];
        ys[i] = y_[i] + h * inc;
      }
      // The last stage of these pairs is at the new solution itself.
      if (s == pair_.stages - 1) y1 = ys;
      k[s] = eval(t_ + pair_.c[s] * h, ys);
      // A rate that is not finite inside the step fails the step.
      ok = finite(k[s]);
    }
    double err = 0.0;
    if (ok) {
      OdeState d;
      for (int i = 0; i < 4; ++i) {
        double inc = 0.0;
        for (int s = 0; s < pair_.stages; ++s) inc += pair_.b_error[s] * k[s][i];
        d[i] = h * inc;
      }
      err = rms_scaled(d, y_, y1, tol_);
    }
    if (ok && err <= 1.0) {
      ++count_.accepted;
      t_prev_ = t_;
      y_prev_ = y_;
      h_prev_ = h;
      k_ = k;
      t_ = t_ + h;
      y_ = y1;
      dy_ = k[pair_.stages - 1];
      grow_after_accepted(h, err);
      return;
    }
    ++count_.rejected;
    shrink_after_refused(h, err, ok);
  }
}

void AdaptiveIntegrator::grow_after_accepted(double h, double err) {
  const double factor = err == 0.0 ? grow_max : safety * std::pow(err, -1.0 / (pair_.lower_order + 1));
  const double change = std::clamp(factor, shrink_min, rejected_last_ ? 1.0 : grow_max);
  h_ = h * change;
  rejected_last_ = false;
  // Accepted steps that keep shrinking (toward the rounding noise of the
  // rates) meet the floor as refused ones do.
  if (change < 1.0 && !(std::fabs(h_) >= floor_)) throw IntegrationFault{IntegrationFault::Reason::step_too_small, t_};
}

void AdaptiveIntegrator::shrink_after_refused(double h, double err, bool ok) {
  const double factor =
      ok ? std::max(shrink_min, safety * std::pow(err, -1.0 / (pair_.lower_order + 1))) : shrink_min;
  h_ = h * factor;
  rejected_last_ = true;
  if (!(std::fabs(h_) >= floor_)) throw IntegrationFault{IntegrationFault::Reason::step_too_small, t_};
}

OdeState AdaptiveIntegrator::interpolate(double t) {
  if (pair_.form == EmbeddedPair::Form::dop853) return interpolate_dop853(t);
  // Hairer, Norsett & Wanner's form: y0 + th (dy + (1 - th) (b + th (c + (1 - th) d))).
  const double theta = (t - t_prev_) / h_prev_;
  const double theta1 = 1.0 - theta;
  const int last = pair_.stages - 1;
  OdeState y;
  for (int i = 0; i < 4; ++i) {
    const double diff = y_[i] - y_prev_[i];
    const double b = h_prev_ * k_[0][i] - diff;
    const double c = diff - h_prev_ * k_[last][i] - b;
    double dsum = 0.0;
    for (int s = 0; s < pair_.stages; ++s) dsum += pair_.dense[s] * k_[s][i];
    const double d = h_prev_ * dsum;
    y[i] = y_prev_[i] + theta * (diff + theta1 * (b + theta * (c + theta1 * d)));
  }
  return y;
}

namespace {

// y + h (sum of weight_s k_s over the listed stages), the sum in the listed order.
template <std::size_t N>
OdeState stage_point(const OdeState& y, double h, const std::array<OdeState, 16>& k,
                     const std::array<std::pair<int, double>, N>& terms) {
  OdeState out;
  for (int i = 0; i < 4; ++i) {
    double inc = 0.0;
    for (const auto& [stage, weight] : terms) inc += weight * k[stage - 1][i];
    out[i] = y[i] + h * inc;
  }
  return out;
}

}  // namespace

void AdaptiveIntegrator::step_dop853() {
  using namespace dop853;
  std::array<OdeState, 16> k{};
  for (;;) {
    if (!finite(dy_)) throw IntegrationFault{IntegrationFault::Reason::non_finite, t_};
    const double h = h_;
    if (t_ + h == t_) throw IntegrationFault{IntegrationFault::Reason::step_below_time_rounding, t_};
    k[0] = dy_;
    bool ok = true;
    auto stage = [&](int s, double c, const OdeState& ys) {
      if (!ok) return;
      k[s - 1] = eval(t_ + c * h, ys);
      ok = finite(k[s - 1]);
    };
    using T = std::pair<int, double>;
    stage(2, c2, stage_point<1>(y_, h, k, {T{1, a21}}));
    stage(3, c3, stage_point<2>(y_, h, k, {T{1, a31}, T{2, a32}}));
    stage(4, c4, stage_point<2>(y_, h, k, {T{1, a41}, T{3, a43}}));
    stage(5, c5, stage_point<3>(y_, h, k, {T{1, a51}, T{3, a53}, T{4, a54}}));
    stage(6, c6, stage_point<3>(y_, h, k, {T{1, a61}, T{4, a64}, T{5, a65}}));
    stage(7, c7, stage_point<4>(y_, h, k, {T{1, a71}, T{4, a74}, T{5, a75}, T{6, a76}}));
    stage(8, c8, stage_point<5>(y_, h, k, {T{1, a81}, T{4, a84}, T{5, a85}, T{6, a86}, T{7, a87}}));
    stage(9, c9,
          stage_point<6>(y_, h, k, {T{1, a91}, T{4, a94}, T{5, a95}, T{6, a96}, T{7, a97}, T{8, a98}}));
    stage(
        10, c10,
        stage_point<7>(y_, h, k,
                       {T{1, a101}, T{4, a104}, T{5, a105}, T{6, a106}, T{7, a107}, T{8, a108}, T{9, a109}}));
    stage(11, c11,
          stage_point<8>(y_, h, k,
                         {T{1, a111}, T{4, a114}, T{5, a115}, T{6, a116}, T{7, a117}, T{8, a118}, T{9, a119},
                          T{10, a1110}}));
    stage(12, 1.0,
          stage_point<9>(y_, h, k,
                         {T{1, a121}, T{4, a124}, T{5, a125}, T{6, a126}, T{7, a127}, T{8, a128}, T{9, a129},
                          T{10, a1210}, T{11, a1211}}));
    OdeState y1{};
    double err = 0.0;
    if (ok) {
      double e5 = 0.0, e3 = 0.0;
      for (int i = 0; i < 4; ++i) {
        const double kb = b1 * k[0][i] + b6 * k[5][i] + b7 * k[6][i] + b8 * k[7][i] + b9 * k[8][i] +
                          b10 * k[9][i] + b11 * k[10][i] + b12 * k[11][i];
        y1[i] = y_[i] + h * kb;
        const double d3 = kb - bhh1 * k[0][i] - bhh2 * k[8][i] - bhh3 * k[11][i];
        const double d5 = er1 * k[0][i] + er6 * k[5][i] + er7 * k[6][i] + er8 * k[7][i] + er9 * k[8][i] +
                          er10 * k[9][i] + er11 * k[10][i] + er12 * k[11][i];
        const double sc = tol_ * (1.0 + std::max(std::fabs(y_[i]), std::fabs(y1[i])));
        e5 += (d5 / sc) * (d5 / sc);
        e3 += (d3 / sc) * (d3 / sc);
      }
      double deno = e5 + 0.01 * e3;
      if (!(deno > 0.0)) deno = 1.0;
      err = std::fabs(h) * e5 * std::sqrt(1.0 / (4.0 * deno));
      ok = std::isfinite(err);
    }
    if (ok && err <= 1.0) {
      ++count_.accepted;
      t_prev_ = t_;
      y_prev_ = y_;
      h_prev_ = h;
      t_ = t_ + h;
      y_ = y1;
      // The derivative at the new point: stage 13 of this step, stage 1 of the next.
      dy_ = eval(t_, y_);
      k[12] = dy_;
      for (int s = 0; s < 13; ++s) k853_[s] = k[s];
      cont_ready_ = false;
      grow_after_accepted(h, err);
      return;
    }
    ++count_.rejected;
    shrink_after_refused(h, err, ok);
  }
}

OdeState AdaptiveIntegrator::interpolate_dop853(double t) {
  using namespace dop853;
  const double h = h_prev_;
  if (!cont_ready_) {
    std::array<OdeState, 16> k{};
    for (int s = 0; s < 13; ++s) k[s] = k853_[s];
    using T = std::pair<int, double>;
    k[13] = eval(t_prev_ + c14 * h, stage_point<8>(y_prev_, h, k,
                                                   {T{1, a141}, T{7, a147}, T{8, a148}, T{9, a149},
                                                    T{10, a1410}, T{11, a1411}, T{12, a1412}, T{13, a1413}}));
    k[14] = eval(t_prev_ + c15 * h, stage_point<8>(y_prev_, h, k,
                                                   {T{1, a151}, T{6, a156}, T{7, a157}, T{8, a158},
                                                    T{11, a1511}, T{12, a1512}, T{13, a1513}, T{14, a1514}}));
    k[15] = eval(t_prev_ + c16 * h, stage_point<8>(y_prev_, h, k,
                                                   {T{1, a161}, T{6, a166}, T{7, a167}, T{8, a168},
                                                    T{9, a169}, T{13, a1613}, T{14, a1614}, T{15, a1615}}));
    if (!finite(k[13]) || !finite(k[14]) || !finite(k[15]))
      throw IntegrationFault{IntegrationFault::Reason::non_finite, t_prev_};
    const double* rows[4] = {d4, d5, d6, d7};
    for (int i = 0; i < 4; ++i) {
      const double diff = y_[i] - y_prev_[i];
      const double bspl = h * k[0][i] - diff;
      cont_[0][i] = y_prev_[i];
      cont_[1][i] = diff;
      cont_[2][i] = bspl;
      cont_[3][i] = diff - h * k[12][i] - bspl;
      for (int r = 0; r < 4; ++r) {
        double sum = rows[r][0] * k[0][i];
        for (int s = 6; s <= 16; ++s) sum += rows[r][s - 1] * k[s - 1][i];
        cont_[4 + r][i] = h * sum;
      }
    }
    cont_ready_ = true;
  }
  const double s = (t - t_prev_) / h;
  const double s1 = 1.0 - s;
  OdeState y;
  for (int i = 0; i < 4; ++i)
    y[i] = cont_[0][i] +
           s * (cont_[1][i] +
                s1 * (cont_[2][i] +
                      s * (cont_[3][i] +
                           s1 * (cont_[4][i] + s * (cont_[5][i] + s1 * (cont_[6][i] + s * cont_[7][i]))))));
  return y;
}

const OdeState& AdaptiveIntegrator::advance_to(double t_out) {
  if (t_out == t_out_) return y_out_;
  if (h_ == 0.0) {  // started with no interval to go by
    h_ = t_out - t_out_;
    dir_ = h_ < 0.0 ? -1.0 : 1.0;
    floor_ = step_floor * std::fabs(h_);
  }
  for (long steps = 0; dir_ * (t_out - t_) > 0.0; ++steps) {
    if (steps == max_steps_per_output) throw IntegrationFault{IntegrationFault::Reason::step_limit, t_};
    step();
  }
  t_out_ = t_out;
  y_out_ = t_out == t_ ? y_ : interpolate(t_out);
  return y_out_;
}

}  // namespace secular
