#pragma once

namespace aerovant {

// Electrical, thermal and sensing model of the motors and their controllers (the drone's "actuator" object).
struct ActuatorParams {
  double motor_no_load_current_a = 0.5;      // A per motor at zero load
  double motor_thrust_current_coeff = 0.8;   // A/N
  double motor_speed_current_coeff = 1e-07;  // A·s²/rad², windage current
  double motor_resistance = 0.1;             // Ω
  double ambient_temperature_c = 25.0;       // °C
  double motor_thermal_time_constant = 30.0; // s
  double motor_thermal_resistance = 8.0;     // °C/W
  double mechanical_loss_coeff = 1e-05;
  double wiring_resistance = 0.02;           // Ω
  double esc_internal_voltage_drop = 0.1;    // V
  double esc_low_voltage_cutoff = 9.0;       // V
  double esc_thermal_throttle_temp = 90.0;   // °C
  double esc_max_temp = 120.0;               // °C
  double current_sensor_noise = 0.02;        // A
  double temperature_sensor_noise = 0.5;     // °C
  double voltage_sensor_noise = 0.01;        // V
  double max_motor_current = 20.0;           // A
  double min_motor_current = 0.1;            // A
  double max_voltage_compensation = 2.0;

  bool operator==(const ActuatorParams&) const = default;
};

}  // namespace aerovant
