#pragma once

#include <cstddef>
#include <vector>

#include "msg/params/event_rule.hpp"
#include "msg/params/policy_rule.hpp"

namespace aerovant {

// How the flight manager reacts to health and milestones, and what it needs before take-off.
struct FlightManagerParams {
  static constexpr std::size_t kPolicyRuleCapacity = 10;
  static constexpr std::size_t kEventRuleCapacity = 5;

  std::vector<PolicyRule> rules;       // at most kPolicyRuleCapacity
  std::vector<EventRule> event_rules;  // at most kEventRuleCapacity
  bool gps_required = false;           // GPS must be available for initialization
  bool mag_required = false;           // magnetometer must be available for initialization

  bool operator==(const FlightManagerParams&) const = default;
};

}  // namespace aerovant
