#pragma once

#include <array>

#include <Eigen/Core>

namespace aerovant::sim {

// A fifth-order polynomial c0 + c1 t + ... + c5 t^5 fitted to position,
// velocity and acceleration at both ends of [0, T].
class QuinticPolynomial {
 public:
  struct Boundary {
    double position = 0.0;
    double velocity = 0.0;
    double acceleration = 0.0;
  };

  using Coefficients = std::array<double, 6>;

  QuinticPolynomial() = default;
  explicit QuinticPolynomial(const Coefficients& coefficients) : coefficients_(coefficients) {}

  // Rows: position, velocity, acceleration at 0, then the same at T.
  static Eigen::Matrix<double, 6, 6> boundaryMatrix(double durationS);

  // A duration that is not a positive finite number cannot be fitted (the
  // matrix is singular); the result then sits at the end boundary at once.
  static QuinticPolynomial fit(const Boundary& start, const Boundary& end, double durationS);

  double position(double t) const;
  double velocity(double t) const;
  double acceleration(double t) const;

  const Coefficients& coefficients() const { return coefficients_; }

 private:
  Coefficients coefficients_{};
};

}  // namespace aerovant::sim
