#pragma once

#include "msg/params/pid_gains.hpp"

namespace aerovant {

// The four cascaded loops of the flight controller, outermost first.
struct ControllerParams {
  PIDGains position;
  PIDGains velocity;
  PIDGains attitude;
  PIDGains ang_vel;  // angular rate

  bool operator==(const ControllerParams&) const = default;
};

}  // namespace aerovant
