#pragma once

// The limits, conversions and enable rules of the configuration editor, apart from the widgets
// that call them. World vectors are shown east-north-up and stored north-east-down, angles shown
// in degrees and stored in radians, tolerances shown in seconds and stored in microseconds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include <Eigen/Core>

#include "msg/enums.hpp"
#include "msg/params/actuator_params.hpp"
#include "msg/params/barometer_params.hpp"
#include "msg/params/battery_params.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/params/event_rule.hpp"
#include "msg/params/gps_noise_params.hpp"
#include "msg/params/imu_noise_params.hpp"
#include "msg/params/monitor_params.hpp"
#include "msg/params/policy_rule.hpp"
#include "msg/params/rate_params.hpp"
#include "msg/params/wind_region.hpp"
#include "msg/waypoint.hpp"

namespace aerovant::gui::editor {

// Capacities of the lists edited in the window.
inline constexpr std::size_t kWaypointCapacity = 1000;
inline constexpr std::size_t kPolicyRuleCapacity = 10;
inline constexpr std::size_t kEventRuleCapacity = 5;
inline constexpr std::size_t kWindRegionCapacity = 100;

// ---- values typed into a field ----

// Inclusive range applied to an edited value.
struct Limits {
  double min;
  double max;
  double apply(double value) const;
};

// The float a three-component widget shows widened to the double it stands for: its shortest
// decimal text, so a typed 0.02 is stored as 0.02 and not as 0.0199999995.
double widenShown(float shown);
// The stored value when the widget still shows it (unchanged, or typed back), else the shown one.
double keepOrWiden(double stored, float shown);

// 64-bit settings edited through their low 32 bits: the new low half under the old high half.
std::uint64_t withLow32(std::uint64_t stored, std::uint32_t low);
// "Seed" and rule priorities: the edited 64-bit value, limited from above.
std::uint64_t limitSeed(std::uint64_t value);
std::uint64_t limitPriority(std::uint64_t value);

// Downtime tolerances: stored microseconds shown as seconds; an edit is clamped in seconds and
// stored to the nearest whole microsecond.
double toleranceShownS(std::int64_t storedUs);
std::int64_t toleranceStoredUs(double typedS, const Limits& secondsLimits);

// Downtime tolerance fields of the monitor, with their limits in seconds.
struct ToleranceField {
  const char* label;
  std::int64_t MonitorParams::*member;
  Limits seconds;
};
std::span<const ToleranceField> toleranceFields();
inline constexpr Limits kSocLimits{0.0, 100.0};

// The 32-bit working copy of a rate and the stored rate after the section was drawn.
std::int32_t rateWorkingCopy(std::uint64_t storedHz);
std::uint64_t rateStored(std::int32_t workingHz, std::int64_t maxHz);

// PID gain vectors: each component 0 to 100. Mode index limited to 0..3.
Eigen::Vector3d limitGains(const Eigen::Vector3d& gains);
msg::PIDMode pidModeOfItem(int item);
inline constexpr Limits kMaxIntegralLimits{0.0, 1000.0};
inline constexpr Limits kTauLimits{0.001, 1.0};

// ---- frames and angles ----

// A north-east-down vector as the float east-north-up triple a widget shows.
std::array<float, 3> shownEnu(const Eigen::Vector3d& ned);
std::array<double, 3> shownEnuDouble(const Eigen::Vector3d& ned);

// The magnetometer's vectors within the ranges the configuration reader admits, so that
// what the editor stores reads back as stored and an edit of one component leaves the others:
// the earth magnetic field typed east-north-up, north, east and down = −up each −100..100 µT;
Eigen::Vector3d earthFieldFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu);
// the noise (stored order) each component 0..1 µT, the bias (stored order) each −1..1 µT.
Eigen::Vector3d magnetometerNoiseFromShown(const Eigen::Vector3d& stored, const std::array<float, 3>& shown);
Eigen::Vector3d magnetometerBiasFromShown(const Eigen::Vector3d& stored, const std::array<float, 3>& shown);
// Initial position estimate typed east-north-up: north, east −200..200, up 0..200.
Eigen::Vector3d positionEstimateFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu);

// Initial uncertainty: five rows of three; rows 2 and 3 are angles shown in degrees.
inline constexpr std::size_t kUncertaintyRows = 5;
std::array<double, 3> uncertaintyRowShown(const std::array<double, 15>& stored, std::size_t row);
// The stored values after `row` was edited to `shown` (clamped; an angle above 180 degrees is π,
// below 0 is 0). Elements of other rows, and of this row still showing their stored value, keep it.
std::array<double, 15> uncertaintyAfterEdit(const std::array<double, 15>& stored, std::size_t row,
                                            const std::array<double, 3>& shown);

// An angle stored in radians, edited in degrees within `degreeLimits`.
double degreesShown(double storedRad);
double radiansFromShownDegrees(double storedRad, double shownDeg, const Limits& degreeLimits);

// ---- drone ----

inline constexpr Limits kMassLimits{0.0, 200.0};
inline constexpr Limits kArmLengthLimits{0.01, 2.0};
inline constexpr Limits kPropDiameterLimits{0.001, 2.0};
inline constexpr Limits kTiltDegLimits{0.0, 180.9};

// Start position typed east-north-up: north, east −200..200; the drone stands on the ground
// (down = −half the body height) whatever up was typed.
Eigen::Vector3d startPositionFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu,
                                       double bodyHeight);
// Inertia diagonal typed: each element 0.0001..10; the matrix keeps only its diagonal.
Eigen::Matrix3d inertiaFromShown(const Eigen::Matrix3d& stored, const std::array<float, 3>& shownDiagonal);
// The arm must reach past the body: at least the larger of length and width divided by √2.
double armLengthForBody(double armLength, const Eigen::Vector3d& bodyDimensions);
// Body dimensions after an edit: length and width fit inside √2 × arm (and 0.01..1), height 0.05..1.
Eigen::Vector3d bodyDimensionsForArm(const Eigen::Vector3d& typed, double armLength);
// Down coordinate of a drone standing on the ground, or on the home pad when one is set.
double standingDown(double bodyHeight, const std::optional<Eigen::Vector3d>& homeNed);

// ---- waypoints and behaviours ----

// The waypoint form: position east, north, up; angles in degrees.
struct WaypointForm {
  std::array<double, 3> positionEnu{0.0, 0.0, 0.0};
  double yawDeg = 0.0;
  double toleranceRadiusM = 0.2;
  double yawToleranceDeg = 5.0;
  bool hold = true;
  double holdTimeS = 1.0;
};
inline constexpr Limits kFormHorizontal{-200.0, 200.0};
inline constexpr Limits kFormUp{0.0, 200.0};
inline constexpr Limits kFormYawDeg{-360.0, 360.0};
inline constexpr Limits kToleranceRadius{0.00001, 5.0};
inline constexpr Limits kYawToleranceDeg{-0.01, 90.0};
inline constexpr Limits kWaypointHoldS{0.1, 60.0};
std::array<double, 3> limitFormPosition(const std::array<double, 3>& positionEnu);
msg::Waypoint waypointFromForm(const WaypointForm& form);

// Texts of one row of the waypoint table.
struct WaypointRowTexts {
  std::string id;
  std::string position;
  std::string yaw;
  std::string acceptanceRadius;
  std::string acceptanceYaw;
  std::string holdTime;
};
WaypointRowTexts waypointRow(std::size_t index, const msg::Waypoint& waypoint);
// What a row shows, compared exactly: its texts are built again when it changes.
using WaypointRowKey = std::tuple<std::size_t, double, double, double, double, double, double, std::optional<double>>;
WaypointRowKey waypointRowKey(std::size_t index, const msg::Waypoint& waypoint);

// Behaviour fields shared by the waypoint and return behaviours, and the return's own.
inline constexpr Limits kReferenceSpeedLimits{0.01, 100.0};
inline constexpr Limits kReferenceTimeLimits{1.0, 120.0};
inline constexpr Limits kRtlHoldLimits{0.5, 60.0};

// Clearance margin typed in percent; outside 0..10000 it is refused (empty).
std::optional<double> marginFromPercent(float percent);
float marginShownPercent(double margin);
std::string marginRangeText();

// Return-to-launch home: switched on it sits at the origin, 0.03 m up; typed east-north-up it
// keeps north and east within ±200 and that height. The start position follows it.
Eigen::Vector3d homeSwitchedOn();
Eigen::Vector3d homeFromShown(const std::array<double, 3>& shownEnu);
Eigen::Vector3d startOnHome(const Eigen::Vector3d& homeNed, double bodyHeight);
Eigen::Vector3d startWithoutHome(const Eigen::Vector3d& startNed, double bodyHeight);

// ---- policy and event rules ----

// "Subsystem" items (Gps, Imu, Mag, Battery, Actuator1..4); the barometer has no item.
std::optional<int> subsystemItem(msg::Subsystem subsystem);
msg::Subsystem subsystemOfItem(int item);
// "Health Trigger" items: Degraded, Failed.
std::optional<int> healthItem(msg::Health health);
msg::Health healthOfItem(int item);
// What a rule added by "Add New Rule" holds.
PolicyRule newPolicyRule();
EventRule newEventRule();
// The change a checked "Change System Status" / "Change Flight Mode" starts with.
inline constexpr msg::SystemStatus kStatusWhenChecked = msg::SystemStatus::Active;
inline constexpr msg::FlightMode kModeWhenChecked = msg::FlightMode::Loiter;

// ---- wind regions ----

WindRegion newWindRegion();
Eigen::Vector3d windPositionFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu);
// Size is shown (east extent, north extent, vertical extent) and stored north, east, down.
std::array<float, 3> windSizeShown(const Eigen::Vector3d& stored);
Eigen::Vector3d windSizeFromShown(const Eigen::Vector3d& stored, const std::array<float, 3>& shown);
Eigen::Vector3d constantWindFromShown(const Eigen::Vector3d& storedNed, const std::array<float, 3>& shownEnu);
// The typed direction as a unit vector; none when it is shorter than 1e-6 (it has no direction).
std::optional<Eigen::Vector3d> gustyDirectionFromShown(const std::array<float, 3>& shownEnu);
// Shown under the direction while what is typed into it has none.
inline constexpr const char* kNoDirectionRefusal = "Direction (0, 0, 0) refused: the direction it had is kept";

// ---- capacities ----

// The refusal text when a list of `size` elements is full, else empty.
std::optional<std::string> waypointCapacityRefusal(std::size_t size);
std::optional<std::string> policyRuleCapacityRefusal(std::size_t size);
std::optional<std::string> eventRuleCapacityRefusal(std::size_t size);
std::optional<std::string> windRegionCapacityRefusal(std::size_t size);

// ---- who may edit, and the foot buttons ----

struct LockInputs {
  bool replay = false;          // a recorded run is shown
  bool runIdle = true;          // the live run has not started
  bool runStopped = false;      // the live run has ended
  bool requestPending = false;  // the frame loop waits for a session request
};
// Every section but those below.
bool standardLock(const LockInputs& in);
// "General Simulation Parameters": a pending request does not lock it.
bool generalLock(const LockInputs& in);
// The waypoint form stays usable while a live run goes; removals do not.
bool waypointFormLock(const LockInputs& in);
bool waypointRemovalLock(const LockInputs& in);
bool eventRuleLock(const LockInputs& in, bool ruleLocked);
// "Initial Position" follows the home while one is set.
bool startPositionLock(const LockInputs& in, bool homeSet);

struct ButtonState {
  bool enabled = false;
  std::string_view tooltip;  // a constant text, shown while hovered and disabled; empty: none
};
struct FootInputs {
  LockInputs lock;
  bool modified = false;
  bool missionLoaded = false;  // the configuration came from a mission of the list
  bool overwritable = false;   // that mission may be overwritten (not the built-in default)
};
struct FootButtons {
  ButtonState saveAsNew;
  ButtonState overwrite;
  ButtonState resetAll;
};
FootButtons footButtons(const FootInputs& in);
inline constexpr std::string_view kResetAllTooltip = "Resets all section parameters to current loaded configuration.";

// ---- the save dialog ----

// Copies `text` into a zero-terminated buffer, cut to its capacity less one byte and never inside
// a UTF-8 sequence.
void copyToBuffer(std::span<char> buffer, std::string_view text);
// File name stem of a mission file as UTF-8 text.
std::string fileStemUtf8(const std::string& pathUtf8);

// ---- field tables ----

// How a field is edited: an input field without flags, with the scientific flag, with the wide
// flags (scientific, tab input), or a slider clamped to its limits.
enum class FieldKind : std::uint8_t { Plain, Scientific, Wide, Slider };

// A double field of a record with its range applied on edit.
template <typename Record>
struct DoubleField {
  const char* label;
  double Record::*member;
  Limits limits;
  const char* format;
  FieldKind kind;
  const char* tooltip = nullptr;

  // The record after `typed` was entered into this field.
  void apply(Record& record, double typed) const { record.*member = limits.apply(typed); }
};

std::span<const DoubleField<BatteryParams>> batteryFields();
std::span<const DoubleField<ImuNoiseParams>> imuNoiseFields();
std::span<const DoubleField<GpsNoiseParams>> gpsNoiseFields();
// The barometer block; the estimator's shows only the first row.
std::span<const DoubleField<BarometerParams>> barometerFields();
std::span<const DoubleField<msg::DroneParameters>> droneAerodynamicFields();
std::span<const DoubleField<msg::DroneParameters>> droneLimitFields();
std::span<const DoubleField<msg::DroneParameters>> droneCoefficientFields();

struct ActuatorHeader {
  const char* header;
  std::span<const DoubleField<ActuatorParams>> fields;
};
std::span<const ActuatorHeader> actuatorHeaders();

struct RateField {
  const char* label;
  std::uint64_t RateParams::*member;
  std::int64_t maxHz;
};
std::span<const RateField> rateFields();

}  // namespace aerovant::gui::editor
