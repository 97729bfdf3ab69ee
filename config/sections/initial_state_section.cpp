/*
 * Reads the start position from the top-level "initial_state" array, pinning z to minus half the
 * body height, offset by kGroundOffsetZ when a home position is given. With a home position, x and
 * y are pinned to the home's x and y by collapsing the allowed range onto the home point. Writing
 * stores only the position.
 */
#include "config/sections/initial_state_section.hpp"

#include "config/sections/estimator_section.hpp"
#include "config/value_readers.hpp"

namespace aerovant {

msg::DroneState readInitialState(const nlohmann::json& document, const msg::DroneParameters& drone,
                                 const std::optional<Eigen::Vector3d>& homePosition) {
  // For example, a body 0.2 m high gives halfHeight 0.1: z is -0.1 without a home, and
  // kGroundOffsetZ - 0.1 with one.
  const double halfHeight = 0.5 * drone.body_dimensions.z();
  Vec3Range range{};
  if (homePosition) {
    const std::array<double, 3> home = {homePosition->x(), homePosition->y(), kGroundOffsetZ - halfHeight};
    // Default, minimum and maximum are the same point, so the home point is the only position that
    // passes the range.
    range = Vec3Range{home, home, home};
  } else {
    range = Vec3Range{{0.0, 0.0, -halfHeight}, {-200.0, -200.0, -halfHeight}, {200.0, 200.0, -halfHeight}};
  }
  msg::DroneState state;
  state.position = readVec3(document, "initial_state", range);
  return state;
}

void writeInitialState(nlohmann::json& document, const msg::DroneState& initialState) {
  if (!document.is_object()) document = nlohmann::json::object();
  document["initial_state"] = vec3ToJson(initialState.position);
}

}  // namespace aerovant
