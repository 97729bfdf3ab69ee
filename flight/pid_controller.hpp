/*
 * Declares the cascaded controller node, the Settings used for direct construction, and the state
 * the four loops carry between ticks.
 */
#pragma once

#include <cstdint>
#include <mutex>

#include <Eigen/Core>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "core/units.hpp"
#include "msg/control_commands.hpp"
#include "msg/drone_state.hpp"
#include "msg/params/controller_params.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/pid_log.hpp"
#include "msg/setpoint.hpp"
#include "msg/simulation_command.hpp"
#include "msg/state_estimate.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// Cascaded position, velocity, geometric attitude and rate loops: set point and vehicle state
// in, collective thrust and body torque out (ControlCommands), with one PIDLog per loop step.
class PIDController : public Node {
 public:
  // Holds everything the main constructor needs. The Context constructor fills it from the
  // configuration, so the rate defaults apply only when a caller builds one itself.
  struct Settings {
    ControllerParams controller;
    msg::DroneParameters drone;
    bool useRealState = false;
    std::uint64_t positionRateHz = 150;
    std::uint64_t attitudeRateHz = 300;
  };

  explicit PIDController(Context& context);
  PIDController(RuntimeContext& context, const Settings& settings);
  ~PIDController() override;

  void onStateEstimate(const Message<msg::StateEstimate>& message);
  void onDroneState(const Message<msg::DroneState>& message);
  void onSetpoint(const Message<msg::Setpoint>& message);
  void onPositionTick(long long simTimeUs);
  void onAttitudeTick(long long simTimeUs);
  void onSimulationCommand(const Message<msg::SimulationCommand>& message);

 private:
  // Each runs under the node mutex.
  void runPositionLoop();
  void runVelocityLoop();
  void runAttitudeLoop();
  void runRateLoop();
  void publishLog(msg::PIDLoop loop, const Eigen::Vector3d& error, const Eigen::Vector3d& pTerm,
                  const Eigen::Vector3d& iTerm, const Eigen::Vector3d& dTerm, const Eigen::Vector3d& output,
                  std::int64_t stampUs);
  void markStateReceived();

  Subscriber<long long> attitudeTickSubscriber_;
  Subscriber<long long> positionTickSubscriber_;
  Subscriber<msg::StateEstimate> estimateSubscriber_;
  Subscriber<msg::DroneState> droneStateSubscriber_;
  Subscriber<msg::Setpoint> setpointSubscriber_;
  Subscriber<msg::SimulationCommand> commandSubscriber_;
  Publisher<msg::ControlCommands> commandsPublisher_;
  Publisher<msg::PIDLog> logPublisher_;

  msg::StateEstimate state_;
  msg::Setpoint setpoint_;
  msg::ControlCommands commands_;
  // Gain records are mutable: besides the gains they carry the integral, the previous error and
  // the derivative filter state that computePid and integrate update on each step.
  PIDGains positionGains_;
  PIDGains velocityGains_;
  PIDGains attitudeGains_;
  PIDGains rateGains_;
  const msg::DroneParameters drone_;

  // Output of the position loop, read by the velocity loop.
  Eigen::Vector3d velocityCommand_ = Eigen::Vector3d::Zero();
  // Output of the velocity loop, read by the attitude loop once accelerationCommandValid_ is set.
  Eigen::Vector3d accelerationCommand_ = Eigen::Vector3d::Zero();
  // Body-rate command from the attitude loop, consumed by the rate loop.
  Eigen::Vector3d rateCommand_ = Eigen::Vector3d::Zero();
  // Thrust chosen by the attitude loop; the rate loop clamps it before publishing.
  double thrustN_ = 0.0;

  bool stateReceived_ = false;
  bool setpointReceived_ = false;
  const bool useRealState_;
  bool accelerationCommandValid_ = false;

  // Each gate sets its loop pair's rate and dt; the filters on the tick subscriptions call
  // tryClaim.
  TickGate positionGate_;
  TickGate attitudeGate_;
  // Stamp of the tick being processed, copied into PIDLog and ControlCommands.
  std::int64_t positionTickStampUs_{kNeverUs};
  std::int64_t attitudeTickStampUs_{kNeverUs};
  // Guards all of the state above against the concurrent handlers.
  std::mutex mutex_;
};

}  // namespace aerovant::sim
