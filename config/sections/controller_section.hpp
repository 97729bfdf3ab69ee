#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "msg/params/controller_params.hpp"

namespace aerovant {

// "controller" section: one object per PID loop under the keys "position", "velocity",
// "attitude" and "ang_vel".

// One loop, looked up in the whole document. A missing section or loop gives the default loop
// (zero gains, proportional only) with a warning; a present loop takes the per-key defaults
// (gains 0.1, mode "pid") for what it lacks. Run-time state zero, tau 0.1. Never throws.
PIDGains readPIDGains(const nlohmann::json& document, std::string_view loopKey);

// The four loops in the order position, velocity, attitude, ang_vel.
ControllerParams readController(const nlohmann::json& document);

// Replaces document["controller"] with the four loops (gains, max_integral, mode; no tau, no state).
void writeController(nlohmann::json& document, const ControllerParams& controller);

}  // namespace aerovant
