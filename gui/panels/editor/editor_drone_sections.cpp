// Drone properties and actuator configuration sections of the configuration editor.

#include <imgui.h>

#include <array>

#include "config/config.hpp"
#include "gui/gui_context.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "gui/panels/editor/editor_widgets.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

// Gathers every change to the start position and to the drone parameters into one edited flag, so
// updateModified is called at most once per frame.
void EditorPanel::drawDrone() {
  using namespace editor;
  msg::DroneParameters& drone = config->drone();
  Eigen::Vector3d& start = config->initialState().position;
  const std::optional<Eigen::Vector3d>& home = config->mission().rtl_behaviour.home_position;
  const bool lock = standardLock();
  bool edited = false;

  // While a home is set the start follows it and is not typed.
  ImGui::Indent();
  // While a home position exists the start field is disabled, because the start is placed from the
  // home in the behaviours section.
  ImGui::BeginDisabled(startPositionLock(lockInputs(), home.has_value()));
  std::array<float, 3> startShown = shownEnu(start);
  if (inputFloat3("Initial Position (XYZ Enu) [m]", startShown, "%.3f", kScientific)) {
    // startPositionFromShown also receives the body height, so a typed start is stored together
    // with the drone's vertical size.
    start = startPositionFromShown(start, startShown, drone.body_dimensions.z());
    // Moves the drone in the scene at once: showDroneAtStart writes the NED start, converted to
    // ENU, into the session snapshot.
    showDroneAtStart();
    edited = true;
  }
  ImGui::EndDisabled();
  ImGui::Unindent();

  ImGui::BeginDisabled(lock);
  if (ImGui::CollapsingHeader("Mass Properties")) {
    ImGui::Indent();
    edited |= sliderDouble("Mass [kg]", drone.mass, kMassLimits, "%.3f");
    tooltip("Total drone mass");
    std::array<float, 3> inertia = {static_cast<float>(drone.inertia(0, 0)), static_cast<float>(drone.inertia(1, 1)),
                                     static_cast<float>(drone.inertia(2, 2))};
    // Only the diagonal is shown, as floats. inertiaFromShown merges the three edited values back
    // into the full tensor.
    if (inputFloat3("Inertia (Ixx, Iyy, Izz) [kg*m^2]", inertia, "%.3f", ImGuiInputTextFlags_None)) {
      drone.inertia = inertiaFromShown(drone.inertia, inertia);
      edited = true;
    }
    tooltip("Diagonal inertia tensor components");
    ImGui::Unindent();
  }
  if (ImGui::CollapsingHeader("Geometry")) {
    ImGui::Indent();
    if (sliderDouble("Arm Length [m]", drone.arm_length, kArmLengthLimits, "%.3f")) {
      drone.arm_length = armLengthForBody(drone.arm_length, drone.body_dimensions);
      edited = true;
    }
    tooltip("Length from center to motor");
    edited |= sliderDouble("Prop Diameter [m]", drone.prop_diameter, kPropDiameterLimits, "%.3f");
    tooltip("Diameter of the propeller");
    if (inputDouble3("Body Dimensions", drone.body_dimensions.data(), "%.3f", kScientific)) {
      drone.body_dimensions = bodyDimensionsForArm(drone.body_dimensions, drone.arm_length);
      // The drone stands on the ground, or on the home pad.
      start.z() = standingDown(drone.body_dimensions.z(), home);
      // The snapshot is up-positive ENU and the start is down-positive NED, hence the sign flip: a
      // start at z = -0.1 shows at a height of 0.1.
      session->getSnapshot().truePosition[2] = static_cast<float>(-start.z());
      edited = true;
    }
    ImGui::Unindent();
  }
  if (ImGui::CollapsingHeader("Motor / Propeller coefficients")) {
    ImGui::Indent();
    edited |= drawFields(droneCoefficientFields(), drone);
    ImGui::Unindent();
  }
  if (ImGui::CollapsingHeader("Aerodynamics")) {
    ImGui::Indent();
    edited |= ImGui::Checkbox("Use Quadratic Drag", &drone.use_quadratic_drag);
    tooltip("Enable realistic aerodynamic drag forces");
    edited |= drawFields(droneAerodynamicFields(), drone);
    ImGui::TextWrapped("Drag force is calculated as:\nF_drag = 0.5 * airDensity * Cd * frontalArea * velocity²");
    ImGui::Unindent();
  }
  if (ImGui::CollapsingHeader("Limits")) {
    ImGui::Indent();
    edited |= drawFields(droneLimitFields(), drone);
    // Tilt is shown in degrees. The conversion back also receives the previous radians and the
    // degree limits.
    double tiltDeg = degreesShown(drone.max_tilt_angle);
    if (sliderDouble("Max Tilt Angle [deg]", tiltDeg, kTiltDegLimits, "%.3f")) {
      drone.max_tilt_angle = radiansFromShownDegrees(drone.max_tilt_angle, tiltDeg, kTiltDegLimits);
      edited = true;
    }
    tooltip("Maximum allowable tilt angle");
    ImGui::Unindent();
  }
  ImGui::EndDisabled();
  if (edited) config->updateModified();
}

void EditorPanel::drawActuator() {
  using namespace editor;
  // The actuator parameters are part of the drone parameters, so they share its modified state.
  ActuatorParams& actuator = config->drone().actuator;
  const bool lock = standardLock();
  bool edited = false;
  for (const ActuatorHeader& header : actuatorHeaders()) {
    if (ImGui::CollapsingHeader(header.header)) {
      ImGui::Indent();
      // Each header disables only its own fields, so the headers can still be opened and closed
      // while the lock holds.
      ImGui::BeginDisabled(lock);
      edited |= drawFields(header.fields, actuator);
      ImGui::EndDisabled();
      ImGui::Unindent();
    }
  }
  if (edited) config->updateModified();
}

}  // namespace aerovant::gui
