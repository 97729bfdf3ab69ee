#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "core/units.hpp"
#include "flight/system_monitor_health.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/barometer_data.hpp"
#include "msg/battery_data.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/monitor_status.hpp"
#include "msg/params/monitor_params.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// Judges the freshness of every sensor and motor and the battery's charge, and
// publishes the verdict as MonitorStatus at its own rate. Its end-of-run report
// holds the statistics of each item's unhealthy zones.
class SystemMonitor : public Node {
 public:
  struct Settings {
    MonitorParams params;
    std::uint64_t rateHz = 20;
  };

  // Copies the monitor section and the monitor rate of the current configuration.
  explicit SystemMonitor(Context& context);
  SystemMonitor(RuntimeContext& context, const Settings& settings);
  ~SystemMonitor() override;

  void summarize() override;

  // The record the next step starts from (a copy, taken under the node mutex).
  msg::MonitorStatus status() const;

 private:
  // Zone statistics slots; the battery has none.
  enum ZoneSlot : std::size_t { kGps, kImu, kMag, kBaro, kAct1, kAct2, kAct3, kAct4, kZoneCount };

  void step(std::int64_t simTimeUs);
  void checkBattery();
  void checkSensor(msg::Subsystem item, std::int64_t toleranceUs, ZoneStats& stats);
  void checkActuators();
  void setLastUpdate(msg::Subsystem item, std::int64_t stampUs);

  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::BatteryData> batterySubscriber_;
  Subscriber<msg::GpsData> gpsSubscriber_;
  Subscriber<msg::ImuData> imuSubscriber_;
  Subscriber<msg::MagnetometerData> magSubscriber_;
  Subscriber<msg::BarometerData> baroSubscriber_;
  Subscriber<msg::ActuatorFeedback> actuatorSubscriber_;
  Publisher<msg::MonitorStatus> statusPublisher_;

  const MonitorParams params_;
  msg::BatteryData battery_;
  msg::GpsData gps_;
  msg::ImuData imu_;
  msg::MagnetometerData mag_;
  msg::BarometerData baro_;
  msg::ActuatorFeedback actuators_;
  msg::MonitorStatus monitorStatus_;
  std::array<ZoneStats, kZoneCount> zoneStats_{};
  TickGate gate_;
  std::int64_t nowUs_ = kNeverUs;
  mutable std::mutex mutex_;
};

}  // namespace aerovant::sim
