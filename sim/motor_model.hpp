#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "msg/actuator_feedback.hpp"
#include "msg/params/drone_parameters.hpp"

namespace aerovant::sim {

// Constants of the motor and ESC model, copied once from the drone section and the actuator rate.
struct MotorModelConstants {
  double dtS = 0.002;
  double thrustCoefficient = 4.5e-5;    // N per (rad/s)²
  double motorTimeConstantS = 0.02;
  double maxMotorSpeedRadS = 8000.0;
  double noLoadCurrentA = 0.5;
  double thrustCurrentCoeff = 0.8;      // A/N
  double speedCurrentCoeff = 1e-7;      // A·s²/rad²
  double motorResistanceOhm = 0.1;
  double ambientTemperatureC = 25.0;
  double thermalTimeConstantS = 30.0;
  double thermalResistance = 8.0;       // °C/W
  double mechanicalLossCoeff = 1e-5;
  double wiringResistanceOhm = 0.02;
  double escVoltageDropV = 0.1;
  double lowVoltageCutoffV = 9.0;
  double escMaxTemperatureC = 120.0;
  double maxCurrentA = 20.0;
  double minCurrentA = 0.1;
  double maxVoltageCompensation = 2.0;
  double referenceVoltageV = 11.1;
};

// The model's constants for a drone stepped at rateHz (its period as every clock-driven node takes it).
MotorModelConstants motorModelConstants(const msg::DroneParameters& drone, std::uint64_t rateHz);

// Gaussian samples already scaled by their standard deviations, one per motor.
struct MotorNoise {
  Eigen::Vector4d temperatureC = Eigen::Vector4d::Zero();
  Eigen::Vector4d voltageV = Eigen::Vector4d::Zero();
  Eigen::Vector4d currentA = Eigen::Vector4d::Zero();
};

// What the model carries from one step to the next. The feedback record is what the node
// publishes; the thermal model keeps its own temperatures, because the temperature sensor's
// noise belongs to the reading only: added to the model it would random-walk the motors to
// the ESC limit.
struct MotorStates {
  msg::ActuatorFeedback feedback;
  Eigen::Vector4d temperaturesC = Eigen::Vector4d::Zero();
};

// Motors at rest at ambient temperature (the state before the first step).
MotorStates restingMotors(const MotorModelConstants& constants);

// Fraction of the remaining speed gap covered in one step. Limited to 1 so the explicit
// first-order step never overshoots, whatever the rate and time constant.
double motorLagGain(double dtS, double timeConstantS);

// Speeds that produce the commanded thrusts; non-positive thrust gives 0.
Eigen::Vector4d desiredSpeedsFromThrusts(const Eigen::Vector4d& thrustsN, double thrustCoefficient,
                                         double maxMotorSpeedRadS);

// Advances the four motors by one step from their previous state (speed lag, heating, supply
// voltage with low-voltage cut-off, current with voltage compensation). The reported temperature
// is the model's plus the temperature noise. Does not touch the stamp.
void stepMotors(const MotorModelConstants& constants, MotorStates& motors,
                const Eigen::Vector4d& desiredSpeedsRadS, double batteryVoltageV, const MotorNoise& noise);

}  // namespace aerovant::sim
