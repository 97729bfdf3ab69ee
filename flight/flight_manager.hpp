#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "core/units.hpp"
#include "flight/flight_manager_mission.hpp"
#include "flight/flight_manager_rules.hpp"
#include "msg/flight_status.hpp"
#include "msg/mission_event.hpp"
#include "msg/mission_progress.hpp"
#include "msg/monitor_status.hpp"
#include "msg/node_request.hpp"
#include "msg/params/flight_manager_params.hpp"
#include "msg/params/mission_params.hpp"
#include "msg/waypoint.hpp"
#include "msg/waypoint_progress.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// The mission supervisor: decides flight mode and system status each step
// (readiness, then policy rules on health, then event rules on milestones),
// keeps the mission, and asks the simulator to stop when a terminating rule
// fires. A configured mission without waypoints is declared invalid and the
// stop is asked for at construction.
class FlightManager : public Node {
 public:
  struct Settings {
    FlightManagerParams params;
    MissionParams mission;
    std::uint64_t rateHz = 20;
  };

  // Copies the flight-manager and mission sections and the flight-manager rate.
  explicit FlightManager(Context& context);
  FlightManager(RuntimeContext& context, const Settings& settings);
  ~FlightManager() override;

  void summarize() override;

  // Copies taken under the node mutex.
  msg::FlightStatus flightStatus() const;
  msg::MissionProgress progress() const;

  // Sets `key` to `value` only when `present`.
  static void writeOptionalField(nlohmann::json& object, std::string_view key, double value, bool present);
  // The end-of-run document for a mission record.
  static nlohmann::json buildReport(std::string_view nodeName, const msg::MissionProgress& progress);

 private:
  void step(std::int64_t simTimeUs);
  bool isSystemReady() const;
  void publishFlightStatus();

  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::MonitorStatus> monitorSubscriber_;
  Subscriber<msg::MissionEvent> eventSubscriber_;
  Subscriber<msg::WaypointProgress> progressSubscriber_;
  Subscriber<msg::Waypoint> waypointSubscriber_;
  Publisher<msg::FlightStatus> flightStatusPublisher_;
  Publisher<msg::MissionProgress> missionProgressPublisher_;
  Publisher<msg::MissionStatus> missionStatusPublisher_;
  Publisher<NodeRequest> nodeRequestPublisher_;

  TickGate gate_;
  std::int64_t nowUs_ = kNeverUs;
  FlightManagerParams params_;
  msg::FlightStatus flightStatus_;
  msg::MonitorStatus latestMonitorStatus_;
  std::optional<msg::MissionEvent> pendingEvent_;
  std::optional<msg::WaypointProgress> pendingProgress_;
  bool firstStepDone_ = false;
  bool terminationRequested_ = false;
  MissionKeeper mission_;
  mutable std::mutex mutex_;
};

}  // namespace aerovant::sim
