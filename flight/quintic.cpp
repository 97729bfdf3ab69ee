/*
 * Fits and evaluates one fifth-order polynomial. Six boundary conditions form a linear system that
 * is solved for the coefficients, and evaluation uses Horner's form.
 */
#include "flight/quintic.hpp"

#include <cmath>

#include <Eigen/QR>

namespace aerovant::sim {

Eigen::Matrix<double, 6, 6> QuinticPolynomial::boundaryMatrix(double durationS) {
  const double t = durationS;
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double t4 = t3 * t;
  const double t5 = t4 * t;
  Eigen::Matrix<double, 6, 6> a;
  // The first three rows are the conditions at t = 0, where only c0, c1 and 2 c2 remain; the last
  // three are the polynomial and its derivatives at t = T.
  a << 1, 0, 0, 0, 0, 0,
       0, 1, 0, 0, 0, 0,
       0, 0, 2, 0, 0, 0,
       1, t, t2, t3, t4, t5,
       0, 1, 2 * t, 3 * t2, 4 * t3, 5 * t4,
       0, 0, 2, 6 * t, 12 * t2, 20 * t3;
  return a;
}

QuinticPolynomial QuinticPolynomial::fit(const Boundary& start, const Boundary& end, double durationS) {
  if (!(durationS > 0.0) || !std::isfinite(durationS)) {
    // Returns a constant polynomial at the end position, with zero velocity and acceleration at
    // every t.
    return QuinticPolynomial(Coefficients{end.position, 0.0, 0.0, 0.0, 0.0, 0.0});
  }
  const Eigen::MatrixXd a = boundaryMatrix(durationS);
  Eigen::VectorXd b(6);
  b << start.position, start.velocity, start.acceleration, end.position, end.velocity, end.acceleration;
  // E.g. from 0 to 1 at rest with T = 1, the solution is c3 = 10, c4 = -15, c5 = 6 and the rest
  // zero.
  const Eigen::VectorXd c = a.colPivHouseholderQr().solve(b);
  Coefficients out{};
  for (int i = 0; i < 6; ++i) {
    out[static_cast<std::size_t>(i)] = c(i);
  }
  return QuinticPolynomial(out);
}

double QuinticPolynomial::position(double t) const {
  const auto& c = coefficients_;
  // Horner's form; t is not clamped to [0, T], so times outside that range extrapolate.
  return c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * (c[4] + t * c[5]))));
}

double QuinticPolynomial::velocity(double t) const {
  const auto& c = coefficients_;
  return c[1] + t * (2 * c[2] + t * (3 * c[3] + t * (4 * c[4] + t * 5 * c[5])));
}

double QuinticPolynomial::acceleration(double t) const {
  const auto& c = coefficients_;
  return 2 * c[2] + t * (6 * c[3] + t * (12 * c[4] + t * 20 * c[5]));
}

}  // namespace aerovant::sim
