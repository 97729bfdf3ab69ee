#pragma once

#include <Eigen/Core>

#include "msg/params/actuator_params.hpp"

namespace aerovant::msg {

// The simulated quadrotor: mass properties, geometry, motor and propeller coefficients, drag, limits.
struct DroneParameters {
  double mass = 1.5;  // kg
  // Only the diagonal is configured; the off-diagonal entries stay 0.
  Eigen::Matrix3d inertia = Eigen::Vector3d(0.03, 0.03, 0.05).asDiagonal();  // kg·m²
  double arm_length = 0.225;              // m, centre to motor
  double prop_diameter = 0.254;           // m
  double thrust_coefficient = 4.5e-05;    // N per (rad/s)²
  double torque_coefficient = 3e-07;      // N·m per (rad/s)²
  double motor_time_constant = 0.02;      // s
  double air_density = 1.225;             // kg/m³
  double drag_coefficient = 1.0;          // Cd
  double frontal_area = 0.03;             // m²
  bool use_quadratic_drag = true;
  double max_motor_speed = 8000.0;        // rad/s
  double max_thrust = 30.0;               // N per motor
  double max_torque = 5.0;                // N·m per motor
  double max_tilt_angle = 0.7853981633974483;  // rad (degrees in the file)
  Eigen::Vector3d body_dimensions = Eigen::Vector3d(0.3, 0.2, 0.1);  // m; z is the body height
  ActuatorParams actuator;

  // Exact comparison of every field (IEEE equality).
  bool operator==(const DroneParameters&) const = default;
};

}  // namespace aerovant::msg
