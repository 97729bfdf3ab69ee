// Sensor tuning and estimator tuning sections of the configuration editor: both draw their sensor
// figures with the same four blocks.

#include <imgui.h>

#include <array>

#include "config/config.hpp"
#include "gui/gui_context.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "gui/panels/editor/editor_widgets.hpp"

namespace aerovant::gui {

namespace {

// The noise and the bias are the sensor's own, per axis: shown in the order the file holds them.
constexpr const char* kMagnetometerNoiseLabel = "Noise Standard deviation (Local NED) [µT]";

// Converts the stored vector to the float triple a widget shows, keeping the stored component
// order; unlike shownEnu it swaps no axes, because the magnetometer's noise and bias are per
// sensor axis.
std::array<float, 3> shownStoredOrder(const Eigen::Vector3d& stored) {
  return {static_cast<float>(stored.x()), static_cast<float>(stored.y()), static_cast<float>(stored.z())};
}

}  // namespace

// Returns true only when a noise field changed: the checkbox is drawn disabled, so it can never
// report an edit. When activated is null, as in the estimator, no checkbox is drawn at all.
bool EditorPanel::drawImuNoise(ImuNoiseParams& noise, bool* activated) {
  using namespace editor;
  bool edited = false;
  if (activated != nullptr) {
    // The IMU cannot be switched off from the editor.
    ImGui::BeginDisabled(true);
    ImGui::Checkbox("IMU Activated", activated);
    ImGui::EndDisabled();
  }
  // Each table entry carries its own label, limits and format, so adding an IMU field means adding
  // a table row, not code here.
  for (const auto& field : imuNoiseFields()) {
    ImGui::SetNextItemWidth(150.0f);
    edited |= drawField(field, noise);
  }
  return edited;
}

bool EditorPanel::drawGpsNoise(GpsNoiseParams& noise, bool* activated) {
  using namespace editor;
  bool edited = false;
  // Unlike the IMU, the GPS checkbox is live, and toggling it counts as an edit.
  if (activated != nullptr) edited |= ImGui::Checkbox("GPS Activated", activated);
  for (const auto& field : gpsNoiseFields()) {
    ImGui::SetNextItemWidth(150.0f);
    edited |= drawField(field, noise);
  }
  return edited;
}

bool EditorPanel::drawMagnetometerParams(MagnetometerParams& params, bool* activated, bool withBias) {
  using namespace editor;
  bool edited = false;
  if (activated != nullptr) edited |= ImGui::Checkbox("Magnetometer Activated", activated);
  // The field is stored north-east-down but shown east-north-up. earthFieldFromShown keeps every
  // component that still shows its stored value and clamps the others to −100..100 µT, so editing
  // one component leaves the others exactly as stored.
  std::array<float, 3> field = shownEnu(params.earth_magnetic_field);
  if (inputFloat3("Earth Magnetic Field (ENU) [µT]", field, "%.3f", kWideFlags)) {
    params.earth_magnetic_field = earthFieldFromShown(params.earth_magnetic_field, field);
    edited = true;
  }
  std::array<float, 3> noise = shownStoredOrder(params.noise_stddev);
  if (inputFloat3(kMagnetometerNoiseLabel, noise, "%.3f", kWideFlags)) {
    params.noise_stddev = magnetometerNoiseFromShown(params.noise_stddev, noise);
    edited = true;
  }
  // The estimator passes withBias false, so its magnetometer bias is neither shown nor changed
  // there.
  if (withBias) {
    std::array<float, 3> bias = shownStoredOrder(params.bias);
    if (inputFloat3("Constant Bias (Local NED) [µT]", bias, "%.3f", kWideFlags)) {
      params.bias = magnetometerBiasFromShown(params.bias, bias);
      edited = true;
    }
  }
  return edited;
}

bool EditorPanel::drawBarometerParams(BarometerParams& params, bool* activated, bool reduced) {
  using namespace editor;
  bool edited = false;
  if (activated != nullptr) edited |= ImGui::Checkbox("Barometer Activated", activated);
  const auto fields = barometerFields();
  // In reduced mode only the first row of the barometer table is drawn; the estimator uses this.
  for (std::size_t i = 0; i < (reduced ? 1 : fields.size()); ++i) edited |= drawField(fields[i], params);
  return edited;
}

// Each of the four headers draws its block only while open, so a closed block can never edit
// anything. The edits are OR-ed together, and updateModified runs once per frame, and only when
// something changed.
void EditorPanel::drawSensors() {
  using namespace editor;
  const bool lock = standardLock();
  SensorsEnabled& enabled = config->sensorsEnabled();
  bool edited = false;
  // BeginDisabled and EndDisabled are paired inside the open branch, so a closed header leaves the
  // disabled stack balanced.
  const auto block = [&](const char* header, auto&& body) {
    if (ImGui::CollapsingHeader(header)) {
      ImGui::Indent();
      ImGui::BeginDisabled(lock);
      edited |= body();
      ImGui::EndDisabled();
      ImGui::Unindent();
    }
  };
  block("IMU Parameters", [&] { return drawImuNoise(config->imu(), &enabled.imu); });
  block("GPS Parameters", [&] { return drawGpsNoise(config->gps(), &enabled.gps); });
  block("Magnetometer Parameters",
        [&] { return drawMagnetometerParams(config->magnetometer(), &enabled.magnetometer, true); });
  block("Barometer Parameters", [&] { return drawBarometerParams(config->barometer(), &enabled.barometer, false); });
  if (edited) config->updateModified();
}

void EditorPanel::drawEstimator() {
  using namespace editor;
  const bool lock = standardLock();
  EstimatorParams& estimator = config->estimator();
  EditorProgramState& state = editorProgramState();
  bool edited = false;

  ImGui::Indent();
  ImGui::BeginDisabled(lock);
  static constexpr const char* kEstimators[] = {"Extended Kalman Filter"};
  // The choice is written to the editor program state, not the configuration, so it never marks
  // the configuration modified.
  comboField("Estimator", &state.estimatorChoice, kEstimators, 1);
  tooltip("Select active estimator.");
  std::array<float, 3> position = shownEnu(estimator.initial_position_estimate);
  // The position estimate is shown east-north-up. positionEstimateFromShown clamps north and east
  // to −200..200 and up to 0..200 before storing it north-east-down.
  if (inputFloat3("Initial Position Estimate (XYZ Enu) [m]", position, "%.3f", kScientific)) {
    estimator.initial_position_estimate = positionEstimateFromShown(estimator.initial_position_estimate, position);
    edited = true;
  }
  ImGui::EndDisabled();
  ImGui::Unindent();

  const auto block = [&](const char* header, auto&& body) {
    if (ImGui::CollapsingHeader(header)) {
      ImGui::Indent();
      ImGui::BeginDisabled(lock);
      edited |= body();
      ImGui::EndDisabled();
      ImGui::Unindent();
    }
  };
  block("Initial Uncertainty (standard deviation)", [&] {
    static constexpr const char* kRows[kUncertaintyRows] = {"Position [m]", "Velocity [m/s]", "Angle [deg]",
                                                            "Gyroscope Bias [deg]", "Accelerometer Bias [m/s^2]"};
    bool rowEdited = false;
    for (std::size_t row = 0; row < kUncertaintyRows; ++row) {
      // The ID scope separates the widgets of each row inside this one loop.
      ImGui::PushID(static_cast<int>(row));
      // Rows 2 and 3 are converted from radians to degrees for display; uncertaintyAfterEdit
      // converts them back. Typing 200 into an Angle element stores π, and a negative value stores
      // 0. Elements still showing their stored value keep it.
      std::array<double, 3> shown = uncertaintyRowShown(estimator.initial_uncertainty, row);
      if (inputDouble3(kRows[row], shown.data(), "%0.6f", kWideFlags)) {
        estimator.initial_uncertainty = uncertaintyAfterEdit(estimator.initial_uncertainty, row, shown);
        rowEdited = true;
      }
      ImGui::PopID();
    }
    return rowEdited;
  });
  // The estimator's sensor blocks pass no activation flag, so they show no checkbox; its
  // magnetometer also omits the bias, and its barometer shows only the first row.
  block("IMU - Process noise covariance", [&] { return drawImuNoise(estimator.imu, nullptr); });
  block("GPS - Measurement noise covariance", [&] { return drawGpsNoise(estimator.gps, nullptr); });
  block("Magnetometer - Measurement noise covariance",
        [&] { return drawMagnetometerParams(estimator.magnetometer, nullptr, false); });
  block("Barometer - Measurement noise covariance",
        [&] { return drawBarometerParams(estimator.barometer, nullptr, true); });
  if (edited) config->updateModified();
}

}  // namespace aerovant::gui
