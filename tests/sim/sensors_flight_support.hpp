#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "config/context.hpp"
#include "core/node.hpp"
#include "flight/ekf.hpp"
#include "flight/flight_manager.hpp"
#include "flight/loiter_behaviour.hpp"
#include "flight/mixer.hpp"
#include "flight/pid_controller.hpp"
#include "flight/rtl_behaviour.hpp"
#include "flight/system_monitor.hpp"
#include "flight/trajectory_generator.hpp"
#include "flight/waypoint_behaviour.hpp"
#include "sim/actuator.hpp"
#include "sim/barometer.hpp"
#include "sim/battery_system.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/gps_sensor.hpp"
#include "sim/imu_sensor.hpp"
#include "sim/magnetometer.hpp"
#include "sim/time_step.hpp"

namespace aerovant::test {

// Where in the default mission a flight test acts: hovering at the first waypoint (its hold
// lengthened so the vehicle stays there), or just after the second waypoint was given, as the
// vehicle starts its climb towards it.
enum class FlightPhase { Hover, Climb };

inline const char* toText(FlightPhase phase) { return phase == FlightPhase::Hover ? "hover" : "climb"; }

// Ticks of the clock, the dynamics stepping on every third one.
inline constexpr long long kTicksPerDynamicsStep = 3;

// The tick of the given phase of the dynamics' cycle (0: a tick on which the dynamics
// publishes) at which a test acts in that part of the mission.
inline long long phaseTick(FlightPhase flight, long long stepUs, int tickPhase) {
  const long long atUs = flight == FlightPhase::Hover ? 4'000'000 : 6'700'000;
  const long long tick = atUs / stepUs;
  return tick - tick % kTicksPerDynamicsStep + tickPhase;
}

// The plant and flight-software nodes of a run, built in the simulator's order on a Context
// whose configuration the test has already set; the clock and the recorder are left to the test.
class FlightNodeSet {
 public:
  explicit FlightNodeSet(Context& context, sim::EkfFilter::PartialCorrection partialCorrection =
                                              sim::EkfFilter::PartialCorrection::ZeroedGain)
      : environment_(context, context.config) {
    nodes_.push_back(std::make_unique<sim::DynamicSimulator>(context, &environment_));
    nodes_.push_back(std::make_unique<sim::BatterySystem>(context));
    ekf = add(std::make_unique<sim::Ekf>(context, partialCorrection));
    nodes_.push_back(std::make_unique<IMUSensor>(context));
    nodes_.push_back(std::make_unique<GpsSensor>(context));
    nodes_.push_back(std::make_unique<Magnetometer>(context));
    nodes_.push_back(std::make_unique<Barometer>(context));
    nodes_.push_back(std::make_unique<sim::PIDController>(context));
    nodes_.push_back(std::make_unique<sim::Mixer>(context));
    nodes_.push_back(std::make_unique<sim::Actuator>(context));
    nodes_.push_back(std::make_unique<sim::WaypointBehaviour>(context));
    nodes_.push_back(std::make_unique<sim::LoiterBehaviour>(context));
    nodes_.push_back(std::make_unique<sim::RtlBehaviour>(context));
    nodes_.push_back(std::make_unique<sim::TrajectoryGenerator>(context));
    nodes_.push_back(std::make_unique<sim::SystemMonitor>(context));
    manager = add(std::make_unique<sim::FlightManager>(context));
  }

  // Deletes the nodes in construction order, as the simulator does at the end of a run.
  void clear() { nodes_.clear(); }

  // The common clock step of the configured rates (µs).
  static long long clockStepUs(const Config& config) {
    const RateParams rate = config.getRate();
    return sim::computeTimeStep(sim::ClockRates{rate.dynamics, rate.pos_controller, rate.att_controller,
                                                rate.actuator, rate.imu, rate.gps, rate.trajectory,
                                                rate.waypoint_behaviour})
        .stepUs;
  }

  sim::Ekf* ekf = nullptr;
  sim::FlightManager* manager = nullptr;

 private:
  template <typename T>
  T* add(std::unique_ptr<T> node) {
    T* raw = node.get();
    nodes_.push_back(std::move(node));
    return raw;
  }

  sim::Environment environment_;
  std::vector<std::unique_ptr<Node>> nodes_;
};

}  // namespace aerovant::test
