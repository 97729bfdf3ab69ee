#pragma once

// A session that runs one simulation on a thread of its own and shows it as it happens: it
// listens to sixteen of the run's topics, keeps the latest of each in its snapshot and one
// history sample per 0.02 s of simulated time, and publishes the waypoints and commands the
// user gives in the window.
//
// The history's samples are taken on the simulation thread, apart from the scene's snapshot: as
// the clock reaches a sample's time, every topic a sample holds is let through once more into a
// sample snapshot, which is queued when the clock reaches the next sample's time; each frame
// moves the queued samples into the history. So a sample holds each topic's first record at or
// after its time (the latest before it for topics slower than 50 Hz), whatever the frame rate.

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "config/metadata.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "msg/actuator_commands.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/barometer_data.hpp"
#include "msg/battery_data.hpp"
#include "msg/control_commands.hpp"
#include "msg/drone_state.hpp"
#include "msg/flight_status.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/monitor_status.hpp"
#include "msg/pid_log.hpp"
#include "msg/setpoint.hpp"
#include "msg/state_estimate.hpp"
#include "session/live_timing.hpp"
#include "session/visualizer_session.hpp"
#include "sim/environment.hpp"

namespace aerovant::sim {
class DroneSimulator;
}

namespace aerovant::session {

class LiveSession : public VisualizerSession {
 public:
  // The throttled topics, each let through once per raise of its flag. The controller publishes
  // its four loops' records one after the other at one stamp, so each loop has a flag of its own.
  enum class Throttled : std::uint8_t {
    DroneState,
    StateEstimate,
    ImuData,
    GpsData,
    MagnetometerData,
    BarometerData,
    ControlCommands,
    PidPosition,  // PIDLog, by msg::PIDLoop
    PidVelocity,
    PidAttitude,
    PidRate,
    ActuatorCommands,
    ActuatorFeedback,
    BatteryStatus,
    Count
  };

  LiveSession(Context& context, SessionHost& host, const Config* config);
  // The simulation thread must have been joined.
  ~LiveSession() override;

  msg::MissionStatus getMissionStatus() const override;
  bool hasStarted() const override { return started_; }
  bool shouldRefresh() override;
  float getSamplePeriod() const override;
  float getSpeed() const override { return speed_; }
  float getCurrentTime() const override { return currentTimeS_; }
  float getEndTime() const override { return getCurrentTime(); }
  const msg::MissionProgress& getMissionProgress() const override { return missionProgress_; }
  std::vector<EventMarker>& getEvents() override { return events_; }
  TelemetryHistory& getHistory() override { return history_; }
  sim::Environment& getEnvironment() override { return environment_; }
  void seek(float timeS) override;
  bool setSpeed(float speed) override;
  void update() override;
  std::span<const std::uint32_t> getCameraViews() const override;
  void drawCameraOverlays() override;
  void publishWaypoint(const msg::Waypoint& waypoint) override;
  void handleGuiWaypoint(const msg::Waypoint& waypoint) override;
  void publishSimulationCommand(const msg::SimulationCommand& command) override;
  RunSummary makeSummary() override;
  bool start() override;
  void pause() override;
  void resume() override;
  void stop(int reason) override;
  void join() override;

  // The run this session started (empty before start); holds its summary once made.
  const RunMetadata& getRunMetadata() const noexcept { return runMetadata_; }
  // The clock's latest simulated time, before update() takes it as the current time.
  float getLatestSimTime() const noexcept { return latestSimTimeS_.load(std::memory_order_relaxed); }
  bool isFlagRaised(Throttled topic) const noexcept;
  const sim::DroneSimulator& getSimulator() const noexcept { return *simulator_; }

 private:
  void simulationThread();
  void repeatEarlyStop();
  void raiseFlags() noexcept;
  void raiseSampleFlags() noexcept;
  // A throttled record passes while the scene's flag or the next sample's flag is raised; each flag
  // it finds raised is cleared and gets the record.
  template <typename T>
  void takeThrottled(std::size_t flag, const T& record);
  bool wantsThrottled(std::size_t flag) const noexcept;
  template <typename T>
  void subscribeThrottled(Subscriber<T>& subscriber, Throttled topic);
  void subscribePidLog();

  void onSimTime(long long simTimeUs);
  // Under the data mutex: queues the snapshot for every sample whose time the clock has reached.
  void queueReachedSamples();
  // Under the data mutex, on the GUI thread: the queued samples into the history, in order.
  void takeQueuedSamples();
  void onMissionProgress(const msg::MissionProgress& progress);
  void onMonitorStatus(const msg::MonitorStatus& status);
  void onFlightStatus(const msg::FlightStatus& status);
  void onSetpoint(const msg::Setpoint& setpoint);

  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::DroneState> droneStateSubscriber_;
  Subscriber<msg::StateEstimate> estimateSubscriber_;
  Subscriber<msg::ImuData> imuSubscriber_;
  Subscriber<msg::GpsData> gpsSubscriber_;
  Subscriber<msg::MagnetometerData> magnetometerSubscriber_;
  Subscriber<msg::BarometerData> barometerSubscriber_;
  Subscriber<msg::Setpoint> setpointSubscriber_;
  Subscriber<msg::ControlCommands> controlSubscriber_;
  Subscriber<msg::PIDLog> pidSubscriber_;
  Subscriber<msg::ActuatorCommands> actuatorCommandsSubscriber_;
  Subscriber<msg::ActuatorFeedback> actuatorFeedbackSubscriber_;
  Subscriber<msg::BatteryData> batterySubscriber_;
  Subscriber<msg::MissionProgress> missionProgressSubscriber_;
  Subscriber<msg::MonitorStatus> monitorSubscriber_;
  Subscriber<msg::FlightStatus> flightStatusSubscriber_;
  Publisher<msg::Waypoint> waypointPublisher_;
  Publisher<msg::SimulationCommand> commandPublisher_;

  std::unique_ptr<sim::DroneSimulator> simulator_;
  sim::Environment environment_;
  std::unique_ptr<std::thread> simulationThread_;
  // Set by the simulation thread as it ends.
  std::atomic<bool> threadFinished_{false};
  // A stop sent before the run had begun: the simulator drops what was sent before its run, so
  // the stop is sent again once the run is seen going.
  std::optional<int> stopToRepeat_;
  RunMetadata runMetadata_;
  msg::MissionProgress missionProgress_;
  // The mission progress's status, readable without the data mutex.
  std::atomic<msg::MissionStatus> missionStatus_;
  bool started_ = false;
  float lastSceneRefreshS_ = -100.0f;
  // Samples by number (sample n is at n × 0.02 s). Under the data mutex: the samples whose time the
  // clock has reached, and those of them queued. The GUI thread's count of those taken into the
  // history, and the time of the next sample to reach.
  std::uint64_t samplesReached_ = 0;
  std::uint64_t samplesQueued_ = 0;
  std::uint64_t samplesTaken_ = 0;
  float nextSampleTimeS_ = 0.0f;  // simulation thread
  float lastFlagRaiseS_ = -100.0f;
  float speed_ = 1.0f;
  std::array<std::atomic<bool>, static_cast<std::size_t>(Throttled::Count)> flags_;
  // One per topic a history sample takes: the throttled ones (indexed as their flags), then the
  // setpoint, the monitor status and the flight status. Raised as the clock reaches each sample.
  static constexpr std::size_t kSampleSetpoint = static_cast<std::size_t>(Throttled::Count);
  static constexpr std::size_t kSampleMonitor = kSampleSetpoint + 1;
  static constexpr std::size_t kSampleFlightStatus = kSampleSetpoint + 2;
  std::array<std::atomic<bool>, kSampleFlightStatus + 1> sampleFlags_;
  std::vector<EventMarker> events_;
  std::atomic<float> latestSimTimeS_{0.0f};
  float currentTimeS_ = 0.0f;
  TelemetryHistory history_;
  // Under the data mutex: what the next history sample holds, and the samples queued for the frames.
  TelemetrySnapshot sampleSnapshot_;
  SetpointSnapshot sampleSetpoint_;
  TelemetryHistory sampleQueue_;
};

}  // namespace aerovant::session
