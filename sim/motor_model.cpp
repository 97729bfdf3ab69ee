/*
 * Turns a drone's parameters into motor and ESC constants, converts commanded thrusts into target
 * rotor speeds, and advances four motors one step at a time. stepMotors reads the speeds and
 * currents left in the feedback record by the previous step, so heating, supply voltage and
 * current all lag one step behind, while the speed moves toward its target by the lag gain. The
 * thermal model keeps its own noise-free temperatures in MotorStates, and only the reported copy
 * gets noise. restingMotors supplies the state before the first step.
 */
#include "sim/motor_model.hpp"

#include <algorithm>
#include <cmath>

#include "core/units.hpp"

namespace aerovant::sim {

MotorModelConstants motorModelConstants(const msg::DroneParameters& drone, std::uint64_t rateHz) {
  const ActuatorParams& a = drone.actuator;
  // referenceVoltageV is not taken from the drone and keeps its default.
  MotorModelConstants c;
  c.dtS = ratePeriodS(rateHz);
  c.thrustCoefficient = drone.thrust_coefficient;
  c.motorTimeConstantS = drone.motor_time_constant;
  c.maxMotorSpeedRadS = drone.max_motor_speed;
  c.noLoadCurrentA = a.motor_no_load_current_a;
  c.thrustCurrentCoeff = a.motor_thrust_current_coeff;
  c.speedCurrentCoeff = a.motor_speed_current_coeff;
  c.motorResistanceOhm = a.motor_resistance;
  c.ambientTemperatureC = a.ambient_temperature_c;
  c.thermalTimeConstantS = a.motor_thermal_time_constant;
  c.thermalResistance = a.motor_thermal_resistance;
  c.mechanicalLossCoeff = a.mechanical_loss_coeff;
  c.wiringResistanceOhm = a.wiring_resistance;
  c.escVoltageDropV = a.esc_internal_voltage_drop;
  c.lowVoltageCutoffV = a.esc_low_voltage_cutoff;
  c.escMaxTemperatureC = a.esc_max_temp;
  c.maxCurrentA = a.max_motor_current;
  c.minCurrentA = a.min_motor_current;
  c.maxVoltageCompensation = a.max_voltage_compensation;
  return c;
}

MotorStates restingMotors(const MotorModelConstants& c) {
  MotorStates motors;
  motors.temperaturesC = Eigen::Vector4d::Constant(c.ambientTemperatureC);
  motors.feedback.temperatures = motors.temperaturesC;
  return motors;
}

// Example: dt 0.002 s and time constant 0.02 s give 0.1; a time constant shorter than dt gives 1,
// a jump straight to the target.
double motorLagGain(double dtS, double timeConstantS) { return std::min(dtS / timeConstantS, 1.0); }

Eigen::Vector4d desiredSpeedsFromThrusts(const Eigen::Vector4d& thrustsN, double thrustCoefficient,
                                         double maxMotorSpeedRadS) {
  Eigen::Vector4d speeds = Eigen::Vector4d::Zero();
  for (int i = 0; i < 4; ++i) {
    if (thrustsN[i] > 0.0) {
      // Inverts T = k·ω²: 4.5 N with k 4.5e-5 gives sqrt(1e5) ≈ 316 rad/s, then capped at the top
      // speed.
      speeds[i] = std::min(std::max(std::sqrt(thrustsN[i] / thrustCoefficient), 0.0), maxMotorSpeedRadS);
    }
  }
  return speeds;
}

void stepMotors(const MotorModelConstants& c, MotorStates& states, const Eigen::Vector4d& desired,
                double batteryVoltageV, const MotorNoise& noise) {
  const double lag = motorLagGain(c.dtS, c.motorTimeConstantS);
  msg::ActuatorFeedback& motors = states.feedback;
  for (int i = 0; i < 4; ++i) {
    const double speed = motors.speeds[i];
    const double current = motors.currents[i];

    // Heating from the previous current and speed, relaxing toward ambient.
    const double heat = (current * current * c.motorResistanceOhm + c.mechanicalLossCoeff * speed) * c.thermalResistance;
    const double previous = states.temperaturesC[i];
    // Explicit Euler step toward ambient plus heat, at rate dt/τ per step (0.002/30 with the
    // defaults).
    double temperature = previous + (c.dtS / c.thermalTimeConstantS) * (heat + c.ambientTemperatureC - previous);
    temperature = std::min(std::max(temperature, c.ambientTemperatureC), c.escMaxTemperatureC);

    // Uses the previous current for the wiring drop, so a cut-off motor's zero current raises the
    // next step's voltage and lets it recover.
    double voltage = batteryVoltageV - current * c.wiringResistanceOhm - c.escVoltageDropV + noise.voltageV[i];
    const bool cutOff = voltage < c.lowVoltageCutoffV;

    // Cut-off stops the motor at once, without the lag, and reports 0 V and a failure.
    if (cutOff) {
      motors.speeds[i] = 0.0;
      motors.currents[i] = 0.0;
      voltage = 0.0;
    } else {
      motors.speeds[i] = speed + lag * (desired[i] - speed);
      // Example: 11.1 V reference over 9.25 V supply scales the load by 1.2; below half the
      // reference the factor stops at its cap of 2.
      const double compensation = std::min(c.maxVoltageCompensation, c.referenceVoltageV / voltage);
      // The thrust term uses the target speed (k·ω² is the commanded thrust), while the speed term
      // uses the previous speed.
      const double load = c.noLoadCurrentA + c.thrustCurrentCoeff * c.thrustCoefficient * desired[i] * desired[i] +
                          c.speedCurrentCoeff * speed * speed;
      motors.currents[i] = std::min(std::max(compensation * load + noise.currentA[i], c.minCurrentA), c.maxCurrentA);
    }
    states.temperaturesC[i] = temperature;
    motors.temperatures[i] = temperature + noise.temperatureC[i];
    motors.voltages[i] = voltage;
    motors.failed[i] = cutOff;
  }
}

}  // namespace aerovant::sim
