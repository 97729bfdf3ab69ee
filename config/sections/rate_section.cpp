/*
 * Reads and writes the "rate" section: the update frequencies in Hz, held as unsigned 64-bit
 * integers. Each one is checked against its own range by the unsigned readNumber. The four
 * behaviour rates share one range. The barometer rate is a constant: it is never read or written.
 * nlohmann::json objects keep their keys sorted, so writing in a different order from reading does
 * not change the file.
 */
#include "config/sections/rate_section.hpp"

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using RateRange = ParamRange<std::uint64_t>;

// Each range is {default, min, max}. For example, a "dynamics" of 2000 is above 1000 and reads as
// 500, a 0 is below 1 and also reads as 500, and 250.7 truncates to 250.
constexpr RateRange kDynamics{500, 1, 1000};
constexpr RateRange kPosController{150, 1, 1000};
constexpr RateRange kAttController{300, 1, 1000};
constexpr RateRange kActuator{500, 1, 1000};
constexpr RateRange kImu{300, 1, 1000};
constexpr RateRange kGps{10, 1, 200};
constexpr RateRange kMagnetometer{10, 1, 200};
constexpr RateRange kTrajectory{25, 1, 200};
// One shared range means a change here moves the bounds of all four behaviour rates at once.
constexpr RateRange kBehaviour{10, 1, 200};  // waypoint, loiter, rtl and land behaviours
constexpr RateRange kBattery{20, 1, 200};
constexpr RateRange kMonitor{20, 1, 200};
constexpr RateRange kFlightManager{20, 1, 100};
// Set by readRate on every call and left out of writeRate, so a "barometer" key in the file has no
// effect.
constexpr std::uint64_t kBarometerHz = 10;

}  // namespace

RateParams readRate(const json& document) {
  RateParams rate;  // section defaults
  // A non-object document or a missing "rate" returns the defaults silently. A non-object "rate"
  // makes every key warn as missing.
  if (!document.is_object()) return rate;
  const auto it = document.find("rate");
  if (it == document.end()) return rate;
  const json& r = *it;
  rate.dynamics = readNumber(r, "dynamics", kDynamics);
  rate.pos_controller = readNumber(r, "pos_controller", kPosController);
  rate.att_controller = readNumber(r, "att_controller", kAttController);
  rate.actuator = readNumber(r, "actuator", kActuator);
  rate.gps = readNumber(r, "gps", kGps);
  rate.imu = readNumber(r, "imu", kImu);
  rate.magnetometer = readNumber(r, "magnetometer", kMagnetometer);
  rate.battery = readNumber(r, "battery", kBattery);
  rate.monitor = readNumber(r, "monitor", kMonitor);
  rate.trajectory = readNumber(r, "trajectory", kTrajectory);
  rate.waypoint_behaviour = readNumber(r, "waypoint_behaviour", kBehaviour);
  rate.loiter_behaviour = readNumber(r, "loiter_behaviour", kBehaviour);
  rate.rtl_behaviour = readNumber(r, "rtl_behaviour", kBehaviour);
  rate.land_behaviour = readNumber(r, "land_behaviour", kBehaviour);
  rate.flight_manager = readNumber(r, "flight_manager", kFlightManager);
  rate.barometer = kBarometerHz;
  return rate;
}

void writeRate(json& document, const RateParams& rate) {
  // objectMember makes "rate" an object if it is not one and keeps its other members. The
  // barometer is deliberately not written.
  json& r = objectMember(document, "rate");
  r["dynamics"] = rate.dynamics;
  r["pos_controller"] = rate.pos_controller;
  r["att_controller"] = rate.att_controller;
  r["actuator"] = rate.actuator;
  r["gps"] = rate.gps;
  r["imu"] = rate.imu;
  r["magnetometer"] = rate.magnetometer;
  r["battery"] = rate.battery;
  r["trajectory"] = rate.trajectory;
  r["waypoint_behaviour"] = rate.waypoint_behaviour;
  r["loiter_behaviour"] = rate.loiter_behaviour;
  r["rtl_behaviour"] = rate.rtl_behaviour;
  r["land_behaviour"] = rate.land_behaviour;
  r["monitor"] = rate.monitor;
  r["flight_manager"] = rate.flight_manager;
}

}  // namespace aerovant
