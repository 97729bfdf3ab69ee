/*
 * Implements configuration equality by chaining each section's own == in field order. The initial
 * state goes through sameDroneState, which compares it field by field and compares the orientation
 * through its coefficients.
 */
#include "config/config_parameters.hpp"

namespace aerovant {

bool sameDroneState(const msg::DroneState& a, const msg::DroneState& b) {
  return a.position == b.position && a.velocity == b.velocity && a.acceleration == b.acceleration &&
         a.orientation.coeffs() == b.orientation.coeffs() && a.angularVelocity == b.angularVelocity &&
         a.reserved == b.reserved && a.stamp == b.stamp;
}

// The barometer is compared even though the document never carries it, so a parsed configuration
// equals another only when that one's barometer holds the defaults.
bool ConfigParameters::operator==(const ConfigParameters& other) const {
  // The section records carry the per-section rules (PIDGains, MissionParams, msg::Waypoint).
  return flightManager == other.flightManager && monitor == other.monitor && drone == other.drone &&
         controller == other.controller && mission == other.mission &&
         sameDroneState(initialState, other.initialState) && imu == other.imu && gps == other.gps &&
         magnetometer == other.magnetometer && barometer == other.barometer && battery == other.battery &&
         estimator == other.estimator && rate == other.rate && sensorsEnabled == other.sensorsEnabled &&
         windRegions == other.windRegions && general == other.general;
}

}  // namespace aerovant
