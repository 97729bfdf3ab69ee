#pragma once

// What the mouse does in the 3-D scene, turned into windows: the waypoint-mode indicator and the
// cursor's coordinates, the "Confirm Waypoint" dialog that adds a waypoint at the clicked point,
// and the tooltips and right-click pop-ups of the drone and the waypoints. The picking itself is
// done by the frame loop before the panels draw; this panel reads and clears its results.

#include <cstddef>

#include <glm/vec3.hpp>

#include "gui/panel.hpp"
#include "msg/waypoint.hpp"
#include "session/session_run_state.hpp"

namespace aerovant::session {
class VisualizerSession;
}

namespace aerovant::gui {

// A configured mission takes at most this many waypoints from the dialog.
inline constexpr std::size_t kMaxPlacedWaypoints = 1000;

// The dialog's settings that carry over from one placed waypoint to the next.
struct WaypointDialogValues {
  double toleranceRadiusM = 0.2;
  double yawToleranceDeg = 5.0;
  bool holdEnabled = true;
  double holdTimeS = 1.0;
};

// Limits the dialog applies after an edit.
double clampWaypointYawDeg(double yawDeg);
double clampToleranceRadiusM(double radiusM);
double clampYawToleranceDeg(double toleranceDeg);
double clampHoldTimeS(double holdS);

// The waypoint the dialog sends: the scene point (east-north-up) in north-east-down, angles in
// radians, the hold time only when holding.
msg::Waypoint placedWaypoint(const glm::vec3& pointEnu, double yawDeg, const WaypointDialogValues& values);

class MouseEventPanel : public Panel {
 public:
  explicit MouseEventPanel(GUIContext* context);

  void draw() override;

 private:
  void drawModeIndicator();
  void drawConfirmWaypoint();
  void drawWaypointPopup();
  void drawDronePopup();

  session::VisualizerSession* session = nullptr;
  session::SessionRunState runState = session::SessionRunState::Stopped;
};

}  // namespace aerovant::gui
