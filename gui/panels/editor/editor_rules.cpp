/*
 * Converts between what the configuration stores and what the editor's widgets show, and limits
 * every typed value to the range the editor accepts. Stored values are NED positions, radians,
 * microseconds and 64-bit numbers; the widgets show ENU, degrees, seconds and floats. Widgets edit
 * floats, so each conversion first passes through `keepOrWiden`: an untouched component keeps its
 * stored double, and a changed one becomes the double of the decimal the float shows. The
 * remaining functions build default rules, waypoints and wind regions, compute locks and
 * foot-button states from plain inputs, and return static field tables. No state is kept apart
 * from those function-local tables.
 */
#include "gui/panels/editor/editor_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <numbers>

#include <fmt/format.h>

#include "config/sections/estimator_section.hpp"
#include "config/sections/sensor_noise_section.hpp"
#include "config/value_readers.hpp"
#include "core/units.hpp"
#include "gui/shown_number.hpp"
#include "msg/frames.hpp"

namespace aerovant::gui::editor {

namespace {

// Upper caps applied after editing a seed or a priority; both values are unsigned, so no lower
// bound is needed.
constexpr std::uint64_t kSeedMax = 1000;
constexpr std::uint64_t kPriorityMax = 1000;
constexpr Limits kGainLimits{0.0, 100.0};
// Horizontal positions lie within ±200 m on each axis. Height is shown as positive up, limited to
// 0–200 m, and stored negated as down.
constexpr Limits kWorldHorizontal{-200.0, 200.0};
constexpr Limits kWorldUp{0.0, 200.0};
constexpr Limits kInertiaLimits{0.0001, 10.0};
constexpr Limits kBodyHeightLimits{0.05, 1.0};
// Body sides are also bounded by the arm's reach in `bodyDimensionsForArm`.
constexpr double kBodySideMin = 0.01;
constexpr double kBodySideMax = 1.0;
constexpr Limits kWindSizeLimits{0.1, 1000.0};
constexpr Limits kConstantWindLimits{0.0, 1000.0};
// The margin is typed in percent; 10000% is a stored margin of 100.
constexpr float kMarginMaxPercent = 10000.0f;
// A typed gust direction shorter than this is refused rather than normalized.
constexpr double kShortestDirection = 1e-6;

// Rows of the initial uncertainty: limits in the unit shown; rows 2 and 3 are shown in degrees.
constexpr std::array<Limits, kUncertaintyRows> kUncertaintyLimits{
    {{0.0, 200.0}, {0.0, 100.0}, {0.0, 180.0}, {0.0, 180.0}, {0.0, 10.0}}};
// The 15 uncertainty values form five rows of three; row r holds entries 3r to 3r+2.
constexpr bool isAngleRow(std::size_t row) { return row == 2 || row == 3; }

// The shown east-north-up triple of a stored vector, each component the stored double where the
// widget still shows it.
std::array<double, 3> shownBack(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu) {
  // Converts the stored vector to ENU in doubles. Each component keeps its double where its float
  // still equals what the widget shows, so untouched axes lose no precision.
  const auto stored = nedToEnu(storedNed.x(), storedNed.y(), storedNed.z());
  return {keepOrWiden(stored[0], shownEnu[0]), keepOrWiden(stored[1], shownEnu[1]),
          keepOrWiden(stored[2], shownEnu[2])};
}

// Only packs NED order. Callers pass north = ENU[1], east = ENU[0] and down = -ENU[2].
Eigen::Vector3d horizontalAndDown(double north, double east, double down) { return {north, east, down}; }

// Each stored component within the range the configuration reader admits on its axis.
Eigen::Vector3d withinFileRange(const Eigen::Vector3d& stored, const Vec3Range& range) {
  Eigen::Vector3d result;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto axis = static_cast<Eigen::Index>(i);
    // Each axis gets its own bounds; a NaN component becomes that axis's minimum.
    result[axis] = Limits{range.min[i], range.max[i]}.apply(stored[axis]);
  }
  return result;
}

// A magnetometer vector shown in its stored order, each component kept or widened, then limited.
Eigen::Vector3d storedOrderFromShown(const Eigen::Vector3d& stored, const std::array<float, 3>& shown,
                                     const Vec3Range& range) {
  // No frame change here: the magnetometer vectors are shown in the same order they are stored.
  const Eigen::Vector3d typed(keepOrWiden(stored.x(), shown[0]), keepOrWiden(stored.y(), shown[1]),
                              keepOrWiden(stored.z(), shown[2]));
  return withinFileRange(typed, range);
}

std::optional<std::string> capacityRefusal(std::size_t size, std::size_t capacity, const char* format) {
  // Nothing is refused while there is room. At the capacity, the message names it: with a capacity
  // of 10 and 10 entries, the text ends in "(10)".
  if (size < capacity) return std::nullopt;
  return fmt::format(fmt::runtime(format), capacity);
}

}  // namespace

double Limits::apply(double value) const {
  // NaN is handled first because `std::clamp` returns NaN unchanged; its comparisons are all
  // false.
  if (std::isnan(value)) return min;
  return std::clamp(value, min, max);
}

// Widens through text: `to_chars` writes the shortest decimal that round-trips the float, and
// `from_chars` reads that decimal as a double. For example, 0.1f becomes exactly the double 0.1,
// not 0.100000001490116. Infinities and NaN skip the text, and a failed parse leaves the plain
// cast.
double widenShown(float shown) {
  if (!std::isfinite(shown)) return static_cast<double>(shown);
  char text[32];
  const auto written = std::to_chars(std::begin(text), std::end(text), shown);
  double wide = static_cast<double>(shown);
  std::from_chars(std::begin(text), written.ptr, wide);
  return wide;
}

double keepOrWiden(double stored, float shown) {
  // If the stored double still rounds to the float on screen, that component was not touched, so
  // the full stored value is kept.
  return static_cast<float>(stored) == shown ? stored : widenShown(shown);
}

std::uint64_t withLow32(std::uint64_t stored, std::uint32_t low) {
  // Keeps the stored high 32 bits and replaces the low ones. For example, stored 0x1'0000'0005
  // with low 7 gives 0x1'0000'0007.
  return (stored & 0xFFFF'FFFF'0000'0000ULL) | static_cast<std::uint64_t>(low);
}

std::uint64_t limitSeed(std::uint64_t value) { return std::min(value, kSeedMax); }
std::uint64_t limitPriority(std::uint64_t value) { return std::min(value, kPriorityMax); }

double toleranceShownS(std::int64_t storedUs) { return microsToSeconds(storedUs); }

// To the nearest microsecond, as the configuration file is read: truncating the binary product
// stored a typed 1.001 s as 1000999 µs.
std::int64_t toleranceStoredUs(double typedS, const Limits& secondsLimits) {
  // The limits are applied in seconds before the conversion, so a NaN typed value becomes the
  // lower limit.
  return secondsToMicros(secondsLimits.apply(typedS));
}

std::span<const ToleranceField> toleranceFields() {
  // Each row pairs a label, the `MonitorParams` member it edits, and that member's limits in
  // seconds.
  static constexpr ToleranceField kFields[] = {
      {"Imu downtime tolerance [s]", &MonitorParams::max_imu_tolerance, {0.005, 120.0}},
      {"Gps downtime tolerance [s]", &MonitorParams::max_gps_tolerance, {0.1, 120.0}},
      {"Magnetometer downtime tolerance [s]", &MonitorParams::max_mag_tolerance, {0.01, 120.0}},
      {"Actuators downtime tolerance [s]", &MonitorParams::max_actuator_tolerance, {0.005, 120.0}},
  };
  return kFields;
}

std::int32_t rateWorkingCopy(std::uint64_t storedHz) {
  // Keeps the low 32 bits and reads them as signed for an int widget. A stored 4294967295 shows as
  // -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(storedHz));
}

std::uint64_t rateStored(std::int32_t workingHz, std::int64_t maxHz) {
  // Clamps to at least 1 Hz and at most `maxHz`. For example, 0 gives 1, and 5000 with a maximum
  // of 1000 gives 1000.
  return static_cast<std::uint64_t>(std::clamp<std::int64_t>(workingHz, 1, maxHz));
}

std::span<const RateField> rateFields() {
  // One row per `RateParams` member the rates section edits, each with its label and a per-row
  // number.
  static constexpr RateField kFields[] = {
      {"Flight Manager", &RateParams::flight_manager, 100},
      {"Waypoint Behaviour", &RateParams::waypoint_behaviour, 200},
      {"Loiter Behaviour", &RateParams::loiter_behaviour, 200},
      {"RTL Behaviour", &RateParams::rtl_behaviour, 200},
      {"Land Behaviour", &RateParams::land_behaviour, 200},
      {"Trajectory", &RateParams::trajectory, 200},
      {"Monitor", &RateParams::monitor, 200},
      {"Battery", &RateParams::battery, 200},
      {"Dynamics", &RateParams::dynamics, 1000},
      {"Position Controller", &RateParams::pos_controller, 1000},
      {"Attitude Controller", &RateParams::att_controller, 1000},
      {"Actuator", &RateParams::actuator, 1000},
      {"IMU", &RateParams::imu, 1000},
      {"GPS", &RateParams::gps, 200},
      {"Magnetometer", &RateParams::magnetometer, 200},
  };
  return kFields;
}

Eigen::Vector3d limitGains(const Eigen::Vector3d& gains) {
  // Each gain is clamped to 0–100; NaN becomes 0.
  return {kGainLimits.apply(gains.x()), kGainLimits.apply(gains.y()), kGainLimits.apply(gains.z())};
}

// Items outside 0–3 are clamped onto the four modes' values.
msg::PIDMode pidModeOfItem(int item) { return static_cast<msg::PIDMode>(std::clamp(item, 0, 3)); }

std::array<float, 3> shownEnu(const Eigen::Vector3d& ned) {
  // Casts to float before converting, so the result matches what a float widget holds.
  // `shownEnuDouble` keeps doubles for text.
  const auto enu = nedToEnu(static_cast<float>(ned.x()), static_cast<float>(ned.y()), static_cast<float>(ned.z()));
  return {enu[0], enu[1], enu[2]};
}

std::array<double, 3> shownEnuDouble(const Eigen::Vector3d& ned) {
  const auto enu = nedToEnu(ned.x(), ned.y(), ned.z());
  return {enu[0], enu[1], enu[2]};
}

Eigen::Vector3d earthFieldFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu) {
  const auto enu = shownBack(storedNed, shownEnu);
  // Rebuilds NED from the shown ENU, then clamps each axis to the range the configuration reader
  // admits.
  return withinFileRange(horizontalAndDown(enu[1], enu[0], -enu[2]), kEarthFieldRange);
}

Eigen::Vector3d magnetometerNoiseFromShown(const Eigen::Vector3d& stored, const std::array<float, 3>& shown) {
  return storedOrderFromShown(stored, shown, kMagNoiseRange);
}

Eigen::Vector3d magnetometerBiasFromShown(const Eigen::Vector3d& stored, const std::array<float, 3>& shown) {
  return storedOrderFromShown(stored, shown, kMagBiasRange);
}

Eigen::Vector3d positionEstimateFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu) {
  const auto enu = shownBack(storedNed, shownEnu);
  // Up is clamped to 0–200 m before negation, so the stored down lies between -200 and 0.
  return horizontalAndDown(kWorldHorizontal.apply(enu[1]), kWorldHorizontal.apply(enu[0]), -kWorldUp.apply(enu[2]));
}

std::array<double, 3> uncertaintyRowShown(const std::array<double, 15>& stored, std::size_t row) {
  std::array<double, 3> shown{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Angle rows are converted to degrees for display; the other rows are shown as stored.
    const double value = stored[3 * row + i];
    shown[i] = isAngleRow(row) ? degreesShown(value) : value;
  }
  return shown;
}

std::array<double, 15> uncertaintyAfterEdit(const std::array<double, 15>& stored, std::size_t row,
                                            const std::array<double, 3>& shown) {
  std::array<double, 15> result = stored;
  // A row outside the table returns the values unchanged.
  if (row >= kUncertaintyRows) return result;
  const Limits& limits = kUncertaintyLimits[row];
  for (std::size_t i = 0; i < 3; ++i) {
    double& value = result[3 * row + i];
    // Angle rows go through `radiansFromShownDegrees`, so an untouched degree value keeps its
    // exact stored radians.
    value = isAngleRow(row) ? radiansFromShownDegrees(value, shown[i], limits) : limits.apply(shown[i]);
  }
  return result;
}

double degreesShown(double storedRad) { return storedRad * kRadToDeg; }

double radiansFromShownDegrees(double storedRad, double shownDeg, const Limits& degreeLimits) {
  // The typed value is clamped before the comparison. A stored π shows as 180°; typing 200 clamps
  // to 180, which matches the shown value, so π is kept instead of being recomputed.
  const double clamped = degreeLimits.apply(shownDeg);
  // A value the field still shows keeps its stored radians: the two conversions may not round-trip.
  if (clamped == degreesShown(storedRad)) return storedRad;
  return clamped * kDegToRad;
}

Eigen::Vector3d startPositionFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu,
                                       double bodyHeight) {
  const auto enu = shownBack(storedNed, shownEnu);
  // The shown height is ignored. The start always stands on the ground, half the body height up: a
  // body height of 0.2 gives down = -0.1.
  return horizontalAndDown(kWorldHorizontal.apply(enu[1]), kWorldHorizontal.apply(enu[0]),
                           standingDown(bodyHeight, std::nullopt));
}

Eigen::Matrix3d inertiaFromShown(const Eigen::Matrix3d& stored, const std::array<float, 3>& shownDiagonal) {
  // Only the diagonal is kept; every off-diagonal entry is set to zero, and each diagonal entry is
  // clamped to 0.0001–10.
  Eigen::Matrix3d result = Eigen::Matrix3d::Zero();
  for (int i = 0; i < 3; ++i) {
    result(i, i) = kInertiaLimits.apply(keepOrWiden(stored(i, i), shownDiagonal[static_cast<std::size_t>(i)]));
  }
  return result;
}

double armLengthForBody(double armLength, const Eigen::Vector3d& bodyDimensions) {
  const double larger = std::max(bodyDimensions.x(), bodyDimensions.y());
  // If the wider body side exceeds the arm's reach √2·arm, the arm grows to side/√2, so the reach
  // equals the side. For example, an arm of 0.2 (reach 0.283) with a side of 0.4 becomes about
  // 0.283.
  return larger > std::numbers::sqrt2 * armLength ? larger / std::numbers::sqrt2 : armLength;
}

Eigen::Vector3d bodyDimensionsForArm(const Eigen::Vector3d& typed, double armLength) {
  // The horizontal sides are clamped to [0.01, min(reach, 1)]. For example, an arm of 0.5 allows
  // sides up to 0.707. A reach of 0.01 or less sets both sides to the reach. Height has its own
  // limits.
  const double reach = std::numbers::sqrt2 * armLength;
  Eigen::Vector3d result = typed;
  for (int i = 0; i < 2; ++i) {
    if (reach > kBodySideMax) {
      result[i] = Limits{kBodySideMin, kBodySideMax}.apply(typed[i]);
    } else if (reach > kBodySideMin) {
      result[i] = Limits{kBodySideMin, reach}.apply(typed[i]);
    } else {
      result[i] = reach;
    }
  }
  result.z() = kBodyHeightLimits.apply(typed.z());
  return result;
}

double standingDown(double bodyHeight, const std::optional<Eigen::Vector3d>& homeNed) {
  // The down coordinate of the body's centre: half the body height above home's down, or above
  // down = 0 when there is no home.
  return homeNed ? homeNed->z() - 0.5 * bodyHeight : -0.5 * bodyHeight;
}

std::array<double, 3> limitFormPosition(const std::array<double, 3>& positionEnu) {
  // Horizontal and up components use the form's own limits, not the world limits.
  return {kFormHorizontal.apply(positionEnu[0]), kFormHorizontal.apply(positionEnu[1]), kFormUp.apply(positionEnu[2])};
}

msg::Waypoint waypointFromForm(const WaypointForm& form) {
  msg::Waypoint waypoint;
  // The form holds ENU and degrees; the waypoint stores NED and radians.
  const auto ned = enuToNed(form.positionEnu[0], form.positionEnu[1], form.positionEnu[2]);
  waypoint.position = Eigen::Vector3d(ned[0], ned[1], ned[2]);
  waypoint.yaw = form.yawDeg * kDegToRad;
  waypoint.acceptance_radius = form.toleranceRadiusM;
  waypoint.acceptance_yaw = form.yawToleranceDeg * kDegToRad;
  // Without hold, `hold_time` is not assigned; an empty hold time is shown as "Flythrough" in the
  // table.
  if (form.hold) waypoint.hold_time = form.holdTimeS;
  waypoint.id = 0;
  return waypoint;
}

WaypointRowTexts waypointRow(std::size_t index, const msg::Waypoint& waypoint) {
  const auto two = [](double value) { return shownNumber(value, "%.2f"); };
  const auto enu = shownEnuDouble(waypoint.position);
  WaypointRowTexts row;
  // The id column shows the table index, not `waypoint.id`.
  row.id = fmt::format("{}", index);
  row.position = fmt::format("({:.2f}, {:.2f}, {:.2f})", two(enu[0]), two(enu[1]), two(enu[2]));
  row.yaw = fmt::format("{:.1f}", shownNumber(degreesShown(waypoint.yaw), "%.1f"));
  row.acceptanceRadius = fmt::format("{:.2f}", two(waypoint.acceptance_radius));
  row.acceptanceYaw = fmt::format("{:.2f}", two(degreesShown(waypoint.acceptance_yaw)));
  row.holdTime = waypoint.hold_time ? fmt::format("{:.2f}", two(*waypoint.hold_time)) : std::string("Flythrough");
  return row;
}

WaypointRowKey waypointRowKey(std::size_t index, const msg::Waypoint& waypoint) {
  // The key holds the index and every stored value the row texts are derived from.
  const Eigen::Vector3d& p = waypoint.position;
  return {index, p.x(), p.y(), p.z(), waypoint.yaw, waypoint.acceptance_radius, waypoint.acceptance_yaw,
          waypoint.hold_time};
}

std::optional<double> marginFromPercent(float percent) {
  // The negated range test also refuses NaN. An accepted value is widened and turned into a
  // fraction: 12.5% gives 0.125.
  if (!(percent >= 0.0f && percent <= kMarginMaxPercent)) return std::nullopt;
  return widenShown(percent) / 100.0;
}

float marginShownPercent(double margin) { return static_cast<float>(margin * 100.0); }

std::string marginRangeText() { return fmt::format("Margin must be within [{}, {}]%", 0.0f, kMarginMaxPercent); }

// Home sits at the horizontal origin at the ground offset.
Eigen::Vector3d homeSwitchedOn() { return {0.0, 0.0, kGroundOffsetZ}; }

Eigen::Vector3d homeFromShown(const std::array<double, 3>& shownEnu) {
  // Only the horizontal shown values are used; down is always the ground offset.
  return horizontalAndDown(kWorldHorizontal.apply(shownEnu[1]), kWorldHorizontal.apply(shownEnu[0]), kGroundOffsetZ);
}

// The start takes home's horizontal position and stands on home's height.
Eigen::Vector3d startOnHome(const Eigen::Vector3d& homeNed, double bodyHeight) {
  return {homeNed.x(), homeNed.y(), standingDown(bodyHeight, homeNed)};
}

Eigen::Vector3d startWithoutHome(const Eigen::Vector3d& startNed, double bodyHeight) {
  return {startNed.x(), startNed.y(), standingDown(bodyHeight, std::nullopt)};
}

std::optional<int> subsystemItem(msg::Subsystem subsystem) {
  const int value = static_cast<int>(subsystem);
  // Values up to Mag map directly to items. Battery through Actuator4 move down by one, closing a
  // one-value gap; any other value has no item.
  if (value <= static_cast<int>(msg::Subsystem::Mag)) return value;
  if (value >= static_cast<int>(msg::Subsystem::Battery) && value <= static_cast<int>(msg::Subsystem::Actuator4)) {
    return value - 1;
  }
  return std::nullopt;
}

msg::Subsystem subsystemOfItem(int item) {
  // Items 0–2 map directly and items 3–7 map to values 4–8, the inverse of `subsystemItem`. An
  // out-of-range item is clamped first.
  const int clamped = std::clamp(item, 0, 7);
  return static_cast<msg::Subsystem>(clamped <= 2 ? clamped : clamped + 1);
}

std::optional<int> healthItem(msg::Health health) {
  if (health == msg::Health::Degraded) return 0;
  if (health == msg::Health::Failed) return 1;
  return std::nullopt;
}

// Zero or below, including the combo's -1, gives Degraded; anything above gives Failed.
msg::Health healthOfItem(int item) { return item <= 0 ? msg::Health::Degraded : msg::Health::Failed; }

// A new policy rule reacts to a failed GPS with priority 0.
PolicyRule newPolicyRule() {
  PolicyRule rule;
  rule.subsystem = msg::Subsystem::Gps;
  rule.trigger = msg::Health::Failed;
  rule.priority = 0;
  return rule;
}

// A new event rule fires when waypoints are completed; it does not terminate the simulation and is
// not locked.
EventRule newEventRule() {
  EventRule rule;
  rule.trigger = msg::FlightMilestone::WaypointsCompleted;
  rule.priority = 0;
  rule.terminate_simulation = false;
  rule.locked = false;
  return rule;
}

WindRegion newWindRegion() {
  WindRegion region;
  region.type = msg::WindFieldType::Constant;
  region.shape = msg::RegionShape::Box;
  region.position = Eigen::Vector3d::Zero();
  region.size = Eigen::Vector3d(10.0, 10.0, 10.0);
  region.constant_wind = Eigen::Vector3d(2.0, 1.0, 0.0);
  region.gradient_base_speed = 2.0;
  region.gradient_slope = 0.5;
  region.gusty_base_speed = 3.0;
  region.gusty_amplitude = 2.0;
  region.gusty_frequency = 0.5;
  // Unit length, as a region read from a file has it; the wind field blows the same either way.
  region.gusty_direction = Eigen::Vector3d(1.0, 0.5, 0.0).normalized();
  region.swirl_strength = 5.0;
  region.swirl_decay = 1.0;
  region.turbulent_scale_x = 0.1;
  region.turbulent_scale_y = 0.15;
  region.turbulent_scale_z = 0.2;
  region.turbulent_time_scale_x = 1.0;
  region.turbulent_time_scale_y = 1.1;
  region.turbulent_time_scale_z = 0.9;
  region.combo_turbulence_factor = 0.5;
  region.combo_swirl_factor = 0.2;
  return region;
}

Eigen::Vector3d windPositionFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu) {
  const auto enu = shownBack(storedNed, shownEnu);
  // Same limits and axis swap as the position estimate.
  return horizontalAndDown(kWorldHorizontal.apply(enu[1]), kWorldHorizontal.apply(enu[0]), -kWorldUp.apply(enu[2]));
}

std::array<float, 3> windSizeShown(const Eigen::Vector3d& stored) {
  // Sizes are swapped into east, north, up order without a sign change, since they are extents,
  // not coordinates.
  return {static_cast<float>(stored.y()), static_cast<float>(stored.x()), static_cast<float>(stored.z())};
}

Eigen::Vector3d windSizeFromShown(const Eigen::Vector3d& stored, const std::array<float, 3>& shown) {
  // Swaps back to stored order, then clamps each extent to 0.1–1000.
  return {kWindSizeLimits.apply(keepOrWiden(stored.x(), shown[1])),
          kWindSizeLimits.apply(keepOrWiden(stored.y(), shown[0])),
          kWindSizeLimits.apply(keepOrWiden(stored.z(), shown[2]))};
}

Eigen::Vector3d constantWindFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu) {
  // Each stored NED component is clamped to 0–1000, so a negative component (for example, a
  // westward east value) is stored as 0.
  const auto enu = shownBack(storedNed, shownEnu);
  return horizontalAndDown(kConstantWindLimits.apply(enu[1]), kConstantWindLimits.apply(enu[0]),
                           kConstantWindLimits.apply(-enu[2]));
}

std::optional<Eigen::Vector3d> gustyDirectionFromShown(const std::array<float, 3>& shownEnu) {
  // Widened and converted to NED, then normalized. Shown ENU (3, 4, 0) becomes NED (4, 3, 0) / 5 =
  // (0.8, 0.6, 0).
  const Eigen::Vector3d ned(widenShown(shownEnu[1]), widenShown(shownEnu[0]), -widenShown(shownEnu[2]));
  const double length = ned.norm();
  // The negated test also catches NaN; an infinite length is refused as well.
  if (!(length >= kShortestDirection) || !std::isfinite(length)) return std::nullopt;
  return Eigen::Vector3d(ned / length);
}

std::optional<std::string> waypointCapacityRefusal(std::size_t size) {
  return capacityRefusal(size, kWaypointCapacity, "Cannot load waypoint: reached capacity ({})");
}
std::optional<std::string> policyRuleCapacityRefusal(std::size_t size) {
  return capacityRefusal(size, kPolicyRuleCapacity, "Cannot add new rule, reached capacity ({})");
}
std::optional<std::string> eventRuleCapacityRefusal(std::size_t size) {
  return capacityRefusal(size, kEventRuleCapacity, "Cannot add new rule, reached capacity ({})");
}
std::optional<std::string> windRegionCapacityRefusal(std::size_t size) {
  return capacityRefusal(size, kWindRegionCapacity, "Cannot add new wind region, at capacity ({})");
}

// Editing is locked during a replay, while a run is not idle, or while a request is pending.
// `generalLock` ignores the pending request.
bool standardLock(const LockInputs& in) { return in.replay || !in.runIdle || in.requestPending; }
bool generalLock(const LockInputs& in) { return in.replay || !in.runIdle; }
// The waypoint form checks only `runStopped`, so it can stay usable while a run is active but not
// stopped.
bool waypointFormLock(const LockInputs& in) { return in.replay || in.runStopped || in.requestPending; }
bool waypointRemovalLock(const LockInputs& in) { return standardLock(in); }
bool eventRuleLock(const LockInputs& in, bool ruleLocked) { return standardLock(in) || ruleLocked; }
bool startPositionLock(const LockInputs& in, bool homeSet) { return standardLock(in) || homeSet; }

FootButtons footButtons(const FootInputs& in) {
  constexpr const char* kRunActive = "A present run is active. Reset it to save";
  constexpr const char* kWaiting = "Waiting for another operation to finish...";
  constexpr const char* kCannotOverwrite = "This configuration cannot be overwritten";
  constexpr const char* kNoChanges = "No changes detected";
  // The same run and waiting tests decide all three buttons.
  const bool runActive = in.lock.replay || !in.lock.runIdle;
  const bool waiting = in.lock.requestPending;

  FootButtons buttons;
  // A disabled button carries the tooltip of the first reason that applies.
  if (runActive) {
    buttons.saveAsNew.tooltip = kRunActive;
  } else if (waiting) {
    buttons.saveAsNew.tooltip = kWaiting;
  } else {
    buttons.saveAsNew.enabled = true;
  }

  // Overwrite is refused, in this order, for: no loaded mission, an active run, waiting, no
  // changes, and a configuration that cannot be overwritten.
  if (!in.missionLoaded) {
    buttons.overwrite.tooltip = kCannotOverwrite;
  } else if (runActive) {
    buttons.overwrite.tooltip = kRunActive;
  } else if (waiting) {
    buttons.overwrite.tooltip = kWaiting;
  } else if (!in.modified) {
    buttons.overwrite.tooltip = kNoChanges;
  } else if (!in.overwritable) {
    buttons.overwrite.tooltip = kCannotOverwrite;
  } else {
    buttons.overwrite.enabled = true;
  }

  // Reset-all always has its tooltip, whether enabled or not.
  buttons.resetAll.enabled = !runActive && !waiting && in.modified;
  buttons.resetAll.tooltip = kResetAllTooltip;
  return buttons;
}

void copyToBuffer(std::span<char> buffer, std::string_view text) {
  // An empty buffer gets nothing, not even a terminator.
  if (buffer.empty()) return;
  // One byte is always left for the terminator. For example, with a 4-byte buffer and text "abé"
  // (a, b, 0xC3, 0xA9), the cut lands on 0xA9, a continuation byte, so only "ab" is copied.
  std::size_t length = std::min(text.size(), buffer.size() - 1);
  // Step back over continuation bytes when the cut falls inside a character.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0U) == 0x80U) --length;
  }
  std::copy_n(text.data(), length, buffer.data());
  // Zero-fills the rest of the buffer, so the copy is always terminated.
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(length), buffer.end(), '\0');
}

std::string fileStemUtf8(const std::string& pathUtf8) {
  // The path is built from a `u8string`, so non-ASCII names are read as UTF-8. The stem drops the
  // directories and the last extension: "missions/a.b.yaml" gives "a.b".
  const std::u8string stem = std::filesystem::path(std::u8string(pathUtf8.begin(), pathUtf8.end())).stem().u8string();
  return std::string(stem.begin(), stem.end());
}

// ---- field tables ----

std::span<const DoubleField<BatteryParams>> batteryFields() {
  // Each row holds a label, the member it edits, the clamp limits, a printf format, the widget
  // kind and, in some tables, a description text.
  static constexpr DoubleField<BatteryParams> kFields[] = {
      {"Capacity [mAh]", &BatteryParams::capacity, {50.0, 50000.0}, "%.3f", FieldKind::Scientific},
      {"Nominal Voltage [V]", &BatteryParams::nominal_voltage, {1.0, 50.0}, "%.3f", FieldKind::Scientific},
      {"Internal Resistance [Ohm]", &BatteryParams::internal_resistance, {0.001, 1.0}, "%.3f", FieldKind::Scientific},
  };
  return kFields;
}

std::span<const DoubleField<ImuNoiseParams>> imuNoiseFields() {
  static constexpr DoubleField<ImuNoiseParams> kFields[] = {
      {"Gyroscope Measurement White Noise Standard deviation (PSD) [rad/s/Hz½]", &ImuNoiseParams::gyro_noise_stddev,
       {0.00000001, 1.0}, "%.9f", FieldKind::Wide},
      {"Gyroscope Bias Random Walk Standard deviation (PSD) [rad/s²/Hz½]",
       &ImuNoiseParams::gyro_random_walk_noise_stddev, {0.0000000001, 1.0}, "%.10f", FieldKind::Wide},
      {"Accelerometer Measurement White Noise Standard deviation (PSD) [m/s²/Hz½]",
       &ImuNoiseParams::accel_noise_stddev, {0.00000001, 1.0}, "%.9f", FieldKind::Wide},
      {"Accelerometer Bias Random Walk Standard deviation (PSD) [m/s³/Hz½]",
       &ImuNoiseParams::accel_random_walk_noise_stddev, {0.0000000001, 1.0}, "%.10f", FieldKind::Wide},
  };
  return kFields;
}

std::span<const DoubleField<GpsNoiseParams>> gpsNoiseFields() {
  static constexpr DoubleField<GpsNoiseParams> kFields[] = {
      {"Position XY Noise Standard deviation [m]", &GpsNoiseParams::position_noise_stddev_xy, {0.0, 10000.0}, "%.3f",
       FieldKind::Wide},
      {"Position Z Noise Standard deviation [m]", &GpsNoiseParams::position_noise_stddev_z, {0.0, 10000.0}, "%.3f",
       FieldKind::Wide},
      {"Velocity Noise Standard deviation [m/s]", &GpsNoiseParams::velocity_noise_stddev, {0.0, 10000.0}, "%.3f",
       FieldKind::Wide},
  };
  return kFields;
}

std::span<const DoubleField<BarometerParams>> barometerFields() {
  static constexpr DoubleField<BarometerParams> kFields[] = {
      {"Noise Standard deviation [Pa]", &BarometerParams::pressure_noise_stddev, {0.0, 1000.0}, "%.3f",
       FieldKind::Scientific},
      {"Bias Drift Random Walk Stddev [Pa / √s]", &BarometerParams::pressure_drift_stddev, {0.0, 1.0}, "%.3f",
       FieldKind::Scientific},
      {"Resolution [m]", &BarometerParams::resolution, {0.001, 100.0}, "%.3f", FieldKind::Scientific},
      {"Low-pass filter time constant [s]", &BarometerParams::low_pass_time_constant, {0.0, 100.0}, "%.3f",
       FieldKind::Scientific},
      {"Sea Level Pressure [Pa]", &BarometerParams::sea_level_pressure, {10000.0, 100000000.0}, "%.3f",
       FieldKind::Scientific},
  };
  return kFields;
}

std::span<const DoubleField<msg::DroneParameters>> droneCoefficientFields() {
  using P = msg::DroneParameters;
  static constexpr DoubleField<P> kFields[] = {
      {"Thrust Coefficient", &P::thrust_coefficient, {0.0000001, 1.0}, "%.6e", FieldKind::Slider,
       "Coefficient relating motor speed to thrust"},
      {"Torque Coefficient", &P::torque_coefficient, {0.000000001, 0.1}, "%.6e", FieldKind::Slider,
       "Coefficient relating motor speed to torque"},
      {"Motor Time Constant [s]", &P::motor_time_constant, {0.001, 1.0}, "%.6e", FieldKind::Slider,
       "Time constant of motor response"},
  };
  return kFields;
}

std::span<const DoubleField<msg::DroneParameters>> droneAerodynamicFields() {
  using P = msg::DroneParameters;
  static constexpr DoubleField<P> kFields[] = {
      {"Air Density (kg/m³)", &P::air_density, {0.01, 100.0}, "%.3f", FieldKind::Scientific,
       "Air density at flight altitude"},
      {"Drag Coefficient (Cd)", &P::drag_coefficient, {0.01, 10.0}, "%.3f", FieldKind::Scientific,
       "Dimensionless drag coefficient"},
      {"Frontal Area (m²)", &P::frontal_area, {0.001, 1.0}, "%.3f", FieldKind::Scientific,
       "Frontal area exposed to airflow"},
  };
  return kFields;
}

std::span<const DoubleField<msg::DroneParameters>> droneLimitFields() {
  using P = msg::DroneParameters;
  static constexpr DoubleField<P> kFields[] = {
      {"Max Motor Speed [rad/s]", &P::max_motor_speed, {10.0, 50000.0}, "%.1f", FieldKind::Slider,
       "Maximum motor angular speed"},
      {"Max Thrust [N]", &P::max_thrust, {1.0, 1000.0}, "%.2f", FieldKind::Slider, "Maximum total thrust per motor"},
      {"Max Torque [Nm]", &P::max_torque, {0.1, 100.0}, "%.2f", FieldKind::Slider,
       "Maximum torque available per motor"},
  };
  return kFields;
}

std::span<const ActuatorHeader> actuatorHeaders() {
  using A = ActuatorParams;
  static constexpr DoubleField<A> kElectrical[] = {
      {"No-load Current [A]", &A::motor_no_load_current_a, {0.0, 2.0}, "%.3f", FieldKind::Slider,
       "Current drawn at zero load per motor"},
      {"Thrust Current Coeff [A/N]", &A::motor_thrust_current_coeff, {0.0, 5.0}, "%.3f", FieldKind::Slider,
       "Current per newton of thrust"},
      {"Speed Current Coeff [A·s²/rad²]", &A::motor_speed_current_coeff, {0.0, 0.000001}, "%.3e",
       FieldKind::Scientific, "Current due to windage losses (proportional to speed²)"},
      {"Motor Resistance [Ω]", &A::motor_resistance, {0.01, 0.5}, "%.3f", FieldKind::Slider,
       "Electrical resistance of motor windings"},
  };
  static constexpr DoubleField<A> kThermal[] = {
      {"Ambient Temperature [°C]", &A::ambient_temperature_c, {-40.0, 60.0}, "%.1f", FieldKind::Plain,
       "Ambient temperature around motors"},
      {"Thermal Time Constant [s]", &A::motor_thermal_time_constant, {1.0, 300.0}, "%.2f", FieldKind::Slider,
       "Motor heating/cooling response time"},
      {"Thermal Resistance [°C/W]", &A::motor_thermal_resistance, {1.0, 20.0}, "%.2f", FieldKind::Slider,
       "Temperature rise per watt of power dissipation"},
      {"Mechanical Loss Coeff", &A::mechanical_loss_coeff, {0.0, 0.0001}, "%.2e", FieldKind::Scientific,
       "Coefficient for mechanical losses (friction, drag)"},
  };
  static constexpr DoubleField<A> kEsc[] = {
      {"Wiring Resistance [Ω]", &A::wiring_resistance, {0.0, 0.1}, "%.3f", FieldKind::Slider,
       "Resistance of ESC wiring"},
      {"Internal Voltage Drop [V]", &A::esc_internal_voltage_drop, {0.0, 1.0}, "%.3f", FieldKind::Slider,
       "Voltage drop inside ESC during operation"},
      {"Low Voltage Cutoff [V]", &A::esc_low_voltage_cutoff, {6.0, 12.0}, "%.2f", FieldKind::Slider,
       "Voltage at which ESC shuts down to protect battery"},
      {"Thermal Throttle Temp [°C]", &A::esc_thermal_throttle_temp, {60.0, 120.0}, "%.1f", FieldKind::Slider,
       "Temperature at which ESC begins reducing power"},
      {"Max ESC Temp [°C]", &A::esc_max_temp, {80.0, 150.0}, "%.1f", FieldKind::Slider,
       "Maximum ESC operating temperature"},
  };
  static constexpr DoubleField<A> kNoise[] = {
      {"Current Sensor Noise [A]", &A::current_sensor_noise, {0.0, 0.1}, "%.3f", FieldKind::Slider,
       "Noise in motor current measurement"},
      {"Temperature Sensor Noise [°C]", &A::temperature_sensor_noise, {0.0, 2.0}, "%.2f", FieldKind::Slider,
       "Noise in motor/ESC temperature measurement"},
      {"Voltage Sensor Noise [V]", &A::voltage_sensor_noise, {0.0, 0.1}, "%.3f", FieldKind::Slider,
       "Noise in ESC/bus voltage measurement"},
  };
  static constexpr DoubleField<A> kPerformance[] = {
      {"Max Motor Current [A]", &A::max_motor_current, {1.0, 40.0}, "%.1f", FieldKind::Slider,
       "Maximum allowable motor current"},
      {"Min Motor Current [A]", &A::min_motor_current, {0.0, 1.0}, "%.2f", FieldKind::Slider,
       "Minimum measurable motor current"},
      {"Max Voltage Compensation Factor", &A::max_voltage_compensation, {0.0, 5.0}, "%.2f", FieldKind::Slider,
       "Maximum compensation factor for voltage sag"},
  };
  // The five groups are each drawn under their own header; every header refers to one of the
  // static arrays above.
  static constexpr ActuatorHeader kHeaders[] = {
      {"Motor Electrical Parameters", kElectrical},
      {"Motor Thermal Parameters", kThermal},
      {"ESC Parameters", kEsc},
      {"Actuator Sensor Noise", kNoise},
      {"Actuator Performance Limits", kPerformance},
  };
  return kHeaders;
}

}  // namespace aerovant::gui::editor
