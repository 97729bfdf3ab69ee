#pragma once

#include <optional>

#include <Eigen/Core>
#include <nlohmann/json.hpp>

#include "msg/drone_state.hpp"
#include "msg/params/drone_parameters.hpp"

namespace aerovant {

// "initial_state": the start position, an array of three numbers. z always puts the body's centre
// half its height above the ground; with a home position x and y are the home's too.
// Everything else of the state is zero, the orientation the identity.
msg::DroneState readInitialState(const nlohmann::json& document, const msg::DroneParameters& drone,
                                 const std::optional<Eigen::Vector3d>& homePosition);
// document["initial_state"] = the position as an array of three.
void writeInitialState(nlohmann::json& document, const msg::DroneState& initialState);

}  // namespace aerovant
