/*
 * Reads and writes the "drone" section and its nested "actuator" object. Each scalar key is read
 * through readNumber with a range constant whose first field is the default. A missing drone or
 * actuator object gives the default struct with a warning. The tilt angle is stored in degrees in
 * the file and held in radians in memory. Inertia is reduced to its diagonal in both directions.
 */
#include "config/sections/drone_section.hpp"

#include <spdlog/spdlog.h>

#include "config/sections/degrees_for_file.hpp"
#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Range = ParamRange<double>;

// The first field of each range is the default, as readInertia's use of .def shows.
constexpr Range kMass{1.5, 0.0, 200.0};
constexpr Range kArmLength{0.225, 0.01, 2.0};
constexpr Range kPropDiameter{0.254, 0.001, 2.0};
constexpr Range kThrustCoefficient{4.5e-05, 1e-07, 1.0};
constexpr Range kTorqueCoefficient{3e-07, 1e-09, 0.1};
constexpr Range kMotorTimeConstant{0.02, 0.001, 1.0};
constexpr Range kMaxMotorSpeed{8000.0, 10.0, 50000.0};
constexpr Range kMaxThrust{30.0, 1.0, 1000.0};
constexpr Range kMaxTorque{5.0, 0.1, 100.0};
// Holds degrees; readDrone converts the result to radians.
constexpr Range kMaxTiltAngleDeg{45.0, 0.0, 180.9};
constexpr Range kInertiaXY{0.03, 0.0001, 10.0};
constexpr Range kInertiaZ{0.05, 0.0001, 10.0};
// Three vectors, with per-axis values for x, y and z.
const Vec3Range kBodyDimensions{{0.3, 0.2, 0.1}, {0.01, 0.01, 0.05}, {1.0, 1.0, 1.0}};
constexpr bool kUseQuadraticDrag = true;
constexpr Range kDragCoefficient{1.0, 0.01, 10.0};
constexpr Range kAirDensity{1.225, 0.01, 100.0};
constexpr Range kFrontalArea{0.03, 0.001, 1.0};

// Ranges for the nested "actuator" object, read by readActuator.
constexpr Range kMotorNoLoadCurrent{0.5, 0.0, 2.0};
constexpr Range kMotorThrustCurrentCoeff{0.8, 0.0, 5.0};
constexpr Range kMotorSpeedCurrentCoeff{1e-07, 0.0, 1e-06};
constexpr Range kMotorResistance{0.1, 0.01, 0.5};
constexpr Range kAmbientTemperature{25.0, -40.0, 60.0};
constexpr Range kMotorThermalTimeConstant{30.0, 1.0, 300.0};
constexpr Range kMotorThermalResistance{8.0, 1.0, 20.0};
constexpr Range kMechanicalLossCoeff{1e-05, 0.0, 0.0001};
constexpr Range kWiringResistance{0.02, 0.0, 0.1};
constexpr Range kEscInternalVoltageDrop{0.1, 0.0, 1.0};
constexpr Range kEscLowVoltageCutoff{9.0, 6.0, 12.0};
constexpr Range kEscThermalThrottleTemp{90.0, 60.0, 120.0};
constexpr Range kEscMaxTemp{120.0, 80.0, 150.0};
constexpr Range kCurrentSensorNoise{0.02, 0.0, 0.1};
constexpr Range kTemperatureSensorNoise{0.5, 0.0, 2.0};
constexpr Range kVoltageSensorNoise{0.01, 0.0, 0.1};
constexpr Range kMaxMotorCurrent{20.0, 1.0, 40.0};
constexpr Range kMinMotorCurrent{0.1, 0.0, 1.0};
constexpr Range kMaxVoltageCompensation{2.0, 0.0, 5.0};

// A malformed inertia falls back silently; only a three-element array is read element by element.
Eigen::Matrix3d readInertia(const json& drone) {
  // The default diagonal is (0.03, 0.03, 0.05), built from the .def of the two inertia ranges.
  Eigen::Vector3d diagonal(kInertiaXY.def, kInertiaXY.def, kInertiaZ.def);
  if (drone.is_object()) {
    const auto it = drone.find("inertia");
    // A missing value, an object or a two-element array all keep the defaults, without any
    // warning.
    if (it != drone.end() && it->is_array() && it->size() == 3) {
      // Elements 0 and 1 use the XY range; element 2 uses the Z range.
      diagonal = {readArrayElement(*it, 0, kInertiaXY), readArrayElement(*it, 1, kInertiaXY),
                  readArrayElement(*it, 2, kInertiaZ)};
    }
  }
  // Off-diagonal terms are always zero. writeDrone stores only the diagonal, so a save and load
  // keeps just these three values.
  Eigen::Matrix3d inertia = Eigen::Matrix3d::Zero();
  inertia.diagonal() = diagonal;
  return inertia;
}

}  // namespace

msg::DroneParameters readDrone(const json& document) {
  msg::DroneParameters drone;
  // find runs only on an object; any other document takes the default path below.
  const auto it = document.is_object() ? document.find("drone") : document.end();
  if (!document.is_object() || it == document.end()) {
    spdlog::warn("[Config] Missing 'drone' field. Loading default struct");
    return drone;
  }
  const json& d = *it;
  drone.mass = readNumber(d, "mass", kMass);
  drone.arm_length = readNumber(d, "arm_length", kArmLength);
  drone.prop_diameter = readNumber(d, "prop_diameter", kPropDiameter);
  drone.thrust_coefficient = readNumber(d, "thrust_coefficient", kThrustCoefficient);
  drone.torque_coefficient = readNumber(d, "torque_coefficient", kTorqueCoefficient);
  drone.motor_time_constant = readNumber(d, "motor_time_constant", kMotorTimeConstant);
  drone.max_motor_speed = readNumber(d, "max_motor_speed", kMaxMotorSpeed);
  drone.max_thrust = readNumber(d, "max_thrust", kMaxThrust);
  drone.max_torque = readNumber(d, "max_torque", kMaxTorque);
  // Degrees from the file become radians, e.g. the default 45 gives about 0.785398.
  drone.max_tilt_angle = readNumber(d, "max_tilt_angle", kMaxTiltAngleDeg) * kDegToRad;
  drone.inertia = readInertia(d);
  drone.body_dimensions = readVec3(d, "body_dimensions", kBodyDimensions);
  drone.use_quadratic_drag = readBool(d, "use_quadratic_drag", kUseQuadraticDrag);
  drone.drag_coefficient = readNumber(d, "drag_coefficient", kDragCoefficient);
  drone.air_density = readNumber(d, "air_density", kAirDensity);
  drone.frontal_area = readNumber(d, "frontal_area", kFrontalArea);
  // Receives the drone section, not the whole document, so "actuator" is looked up inside "drone".
  drone.actuator = readActuator(d);
  return drone;
}

ActuatorParams readActuator(const json& drone) {
  ActuatorParams actuator;
  const auto it = drone.is_object() ? drone.find("actuator") : drone.end();
  // A missing actuator only defaults the actuator; the drone values already read stay.
  if (!drone.is_object() || it == drone.end()) {
    spdlog::warn("[Config] Missing 'actuator' field. Loading default struct");
    return actuator;
  }
  const json& a = *it;
  actuator.motor_no_load_current_a = readNumber(a, "motor_no_load_current_a", kMotorNoLoadCurrent);
  actuator.motor_thrust_current_coeff = readNumber(a, "motor_thrust_current_coeff", kMotorThrustCurrentCoeff);
  actuator.motor_speed_current_coeff = readNumber(a, "motor_speed_current_coeff", kMotorSpeedCurrentCoeff);
  actuator.motor_resistance = readNumber(a, "motor_resistance", kMotorResistance);
  actuator.ambient_temperature_c = readNumber(a, "ambient_temperature_c", kAmbientTemperature);
  actuator.motor_thermal_time_constant = readNumber(a, "motor_thermal_time_constant", kMotorThermalTimeConstant);
  actuator.motor_thermal_resistance = readNumber(a, "motor_thermal_resistance", kMotorThermalResistance);
  actuator.mechanical_loss_coeff = readNumber(a, "mechanical_loss_coeff", kMechanicalLossCoeff);
  actuator.wiring_resistance = readNumber(a, "wiring_resistance", kWiringResistance);
  actuator.esc_internal_voltage_drop = readNumber(a, "esc_internal_voltage_drop", kEscInternalVoltageDrop);
  actuator.esc_low_voltage_cutoff = readNumber(a, "esc_low_voltage_cutoff", kEscLowVoltageCutoff);
  actuator.esc_thermal_throttle_temp = readNumber(a, "esc_thermal_throttle_temp", kEscThermalThrottleTemp);
  actuator.esc_max_temp = readNumber(a, "esc_max_temp", kEscMaxTemp);
  actuator.current_sensor_noise = readNumber(a, "current_sensor_noise", kCurrentSensorNoise);
  actuator.temperature_sensor_noise = readNumber(a, "temperature_sensor_noise", kTemperatureSensorNoise);
  actuator.voltage_sensor_noise = readNumber(a, "voltage_sensor_noise", kVoltageSensorNoise);
  actuator.max_motor_current = readNumber(a, "max_motor_current", kMaxMotorCurrent);
  actuator.min_motor_current = readNumber(a, "min_motor_current", kMinMotorCurrent);
  actuator.max_voltage_compensation = readNumber(a, "max_voltage_compensation", kMaxVoltageCompensation);
  return actuator;
}

void writeDrone(json& document, const msg::DroneParameters& drone) {
  json& d = objectMember(document, "drone");
  d["mass"] = drone.mass;
  d["arm_length"] = drone.arm_length;
  d["prop_diameter"] = drone.prop_diameter;
  d["thrust_coefficient"] = drone.thrust_coefficient;
  d["torque_coefficient"] = drone.torque_coefficient;
  d["motor_time_constant"] = drone.motor_time_constant;
  d["max_motor_speed"] = drone.max_motor_speed;
  d["max_thrust"] = drone.max_thrust;
  d["max_torque"] = drone.max_torque;
  // Picks degrees that multiply back by kDegToRad to exactly the stored radians, so a save and
  // load cycle leaves max_tilt_angle unchanged.
  d["max_tilt_angle"] = degreesForFile(drone.max_tilt_angle);
  // Only the diagonal is written, matching readInertia's three-element array.
  d["inertia"] = json::array({drone.inertia(0, 0), drone.inertia(1, 1), drone.inertia(2, 2)});
  d["body_dimensions"] = vec3ToJson(drone.body_dimensions);
  d["use_quadratic_drag"] = drone.use_quadratic_drag;
  d["drag_coefficient"] = drone.drag_coefficient;
  d["air_density"] = drone.air_density;
  d["frontal_area"] = drone.frontal_area;
  // Nested inside the drone object, mirroring readActuator(d) in readDrone.
  writeActuator(d, drone.actuator);
}

void writeActuator(json& drone, const ActuatorParams& actuator) {
  // Sets the nineteen actuator keys under the drone object's "actuator" member.
  json& a = objectMember(drone, "actuator");
  a["motor_no_load_current_a"] = actuator.motor_no_load_current_a;
  a["motor_thrust_current_coeff"] = actuator.motor_thrust_current_coeff;
  a["motor_speed_current_coeff"] = actuator.motor_speed_current_coeff;
  a["motor_resistance"] = actuator.motor_resistance;
  a["ambient_temperature_c"] = actuator.ambient_temperature_c;
  a["motor_thermal_time_constant"] = actuator.motor_thermal_time_constant;
  a["motor_thermal_resistance"] = actuator.motor_thermal_resistance;
  a["mechanical_loss_coeff"] = actuator.mechanical_loss_coeff;
  a["wiring_resistance"] = actuator.wiring_resistance;
  a["esc_internal_voltage_drop"] = actuator.esc_internal_voltage_drop;
  a["esc_low_voltage_cutoff"] = actuator.esc_low_voltage_cutoff;
  a["esc_thermal_throttle_temp"] = actuator.esc_thermal_throttle_temp;
  a["esc_max_temp"] = actuator.esc_max_temp;
  a["current_sensor_noise"] = actuator.current_sensor_noise;
  a["temperature_sensor_noise"] = actuator.temperature_sensor_noise;
  a["voltage_sensor_noise"] = actuator.voltage_sensor_noise;
  a["max_motor_current"] = actuator.max_motor_current;
  a["min_motor_current"] = actuator.min_motor_current;
  a["max_voltage_compensation"] = actuator.max_voltage_compensation;
}

}  // namespace aerovant
