/*
 * Unit tests for the editor's rule functions. They cover clamping of typed values into each
 * field's range, conversion between the shown east-north-up frame and the stored north-east-down
 * frame, degrees to radians and seconds to microseconds, locks and foot buttons derived from
 * session inputs, full-list refusals, save-dialog buffer copying, and shownNumber's handling of
 * zeros with a sign. The functions take plain values and return results, so each test calls them
 * directly, mostly with tables of typed inputs and expected stored values. Several cases check
 * that a float component shown unchanged writes back the exact stored double.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "config/sections/sensor_noise_section.hpp"
#include "gui/panels/editor/editor_rules.hpp"
#include "gui/shown_number.hpp"

namespace aerovant::gui::editor {
namespace {

using V3 = Eigen::Vector3d;
constexpr double kPi = std::numbers::pi;

// Compares component by component, so a failure names the component. The default tolerance is
// 1e-9.
void expectNear(const V3& actual, const V3& expected, double tolerance = 1e-9) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(EditorRules, WholeNumbersAreLimitedAfterAnEdit) {
  // Seed and priorities are edited through their low 32 bits and limited as 64-bit values.
  EXPECT_EQ(limitSeed(withLow32(42, 5000)), 1000u);
  EXPECT_EQ(limitSeed(withLow32(7, 42)), 42u);
  // 0x1'0000'0000 has a high half of 1. Even with the low half set to 3, the 64-bit value exceeds
  // 1000, so it is capped.
  EXPECT_EQ(limitSeed(withLow32(0x1'0000'0000ULL, 3)), 1000u) << "a high half keeps the value above the limit";
  EXPECT_EQ(limitPriority(withLow32(0, 4000)), 1000u);
  EXPECT_EQ(limitPriority(withLow32(0, 999)), 999u);

  struct RateCase {
    const char* label;
    std::int32_t typed;
    std::uint64_t stored;
  };
  // rateStored clamps typed Hz into 1..maxHz of the matching field: Flight Manager 150 becomes
  // 100, GPS 0 and IMU -7 become 1, Dynamics 5000 becomes 1000, and Monitor 201 becomes 200.
  const RateCase rates[] = {{"Flight Manager", 150, 100}, {"GPS", 0, 1},          {"Dynamics", 5000, 1000},
                            {"IMU", -7, 1},               {"Trajectory", 200, 200}, {"Monitor", 201, 200}};
  for (const RateCase& c : rates) {
    const RateField* field = nullptr;
    for (const RateField& f : rateFields()) {
      if (std::string(f.label) == c.label) field = &f;
    }
    ASSERT_NE(field, nullptr) << c.label;
    EXPECT_EQ(rateStored(c.typed, field->maxHz), c.stored) << c.label;
  }
  EXPECT_EQ(rateFields().size(), 15u) << "the barometer rate is not shown";
  // The working copy shown in the widget is not limited; only rateStored applies the range.
  EXPECT_EQ(rateWorkingCopy(5000), 5000);
}

TEST(EditorRules, ToleranceSecondsBecomeWholeMicroseconds) {
  struct Case {
    const char* label;
    double typedS;
    std::int64_t storedUs;
  };
  // toleranceStoredUs rounds seconds to whole microseconds and clamps them into the field's range.
  // GPS 0.001 s rises to its floor of 100000 µs, 300 s falls to the 120e6 µs ceiling, and
  // 0.0123456789 s rounds to 12346 µs.
  const Case cases[] = {
      {"Gps downtime tolerance [s]", 0.001, 100000},
      {"Gps downtime tolerance [s]", 300.0, 120000000},
      {"Imu downtime tolerance [s]", 300.0, 120000000},
      {"Imu downtime tolerance [s]", 0.0, 5000},
      {"Magnetometer downtime tolerance [s]", 0.0, 10000},
      {"Actuators downtime tolerance [s]", 0.0123456789, 12346},
      // 1.001 × 1e6 is 1000999.9999999999 in binary: the typed value, not one microsecond less.
      {"Magnetometer downtime tolerance [s]", 1.001, 1001000},
  };
  for (const Case& c : cases) {
    const ToleranceField* field = nullptr;
    for (const ToleranceField& f : toleranceFields()) {
      if (std::string(f.label) == c.label) field = &f;
    }
    ASSERT_NE(field, nullptr) << c.label;
    EXPECT_EQ(toleranceStoredUs(c.typedS, field->seconds), c.storedUs) << c.label << " " << c.typedS;
  }
  // The reverse direction: 5'000'000 µs is shown as 5 s.
  EXPECT_DOUBLE_EQ(toleranceShownS(5'000'000), 5.0);
}

TEST(EditorRules, RangesClampTypedValues) {
  // State of charge clamps to 0..100, and NaN maps to the lower end.
  EXPECT_EQ(kSocLimits.apply(-5.0), 0.0);
  EXPECT_EQ(kSocLimits.apply(150.0), 100.0);
  EXPECT_EQ(kSocLimits.apply(std::nan("")), 0.0) << "a value that is no number never reaches the configuration";
  // Each gain is clamped to 0..100 on its own: -1 becomes 0, 50 is kept, 200 becomes 100.
  expectNear(limitGains(V3(-1.0, 50.0, 200.0)), V3(0.0, 50.0, 100.0));
  EXPECT_EQ(pidModeOfItem(2), msg::PIDMode::PI);
  EXPECT_EQ(pidModeOfItem(9), msg::PIDMode::PID);

  // Field tables: the label's range is the one applied.
  struct Case {
    const char* label;
    double typed;
    double stored;
  };
  // Rows are found by their label and applied through the table's own function. A typed 0 rises to
  // the field's positive floor (1e-8 or 1e-10) and 5 falls to 1, as the stored member read through
  // its pointer-to-member shows.
  const Case imu[] = {{"Gyroscope Measurement White Noise Standard deviation (PSD) [rad/s/Hz½]", 0.0, 1e-8},
                      {"Gyroscope Measurement White Noise Standard deviation (PSD) [rad/s/Hz½]", 5.0, 1.0},
                      {"Accelerometer Bias Random Walk Standard deviation (PSD) [m/s³/Hz½]", 0.0, 1e-10}};
  for (const Case& c : imu) {
    ImuNoiseParams noise;
    bool found = false;
    for (const auto& field : imuNoiseFields()) {
      if (std::string(field.label) != c.label) continue;
      field.apply(noise, c.typed);
      EXPECT_EQ(noise.*field.member, c.stored) << c.label;
      found = true;
    }
    EXPECT_TRUE(found) << c.label;
  }
  // The actuator fields are spread over several headers, so every header's fields are searched for
  // the label. Ambient -60 becomes -40, coefficient 1 becomes 1e-6, and Max ESC Temp 10 becomes
  // 80.
  const Case actuator[] = {{"Ambient Temperature [°C]", -60.0, -40.0},
                           {"Speed Current Coeff [A·s²/rad²]", 1.0, 0.000001},
                           {"Max ESC Temp [°C]", 10.0, 80.0}};
  for (const Case& c : actuator) {
    ActuatorParams params;
    bool found = false;
    for (const ActuatorHeader& header : actuatorHeaders()) {
      for (const auto& field : header.fields) {
        if (std::string(field.label) != c.label) continue;
        field.apply(params, c.typed);
        EXPECT_EQ(params.*field.member, c.stored) << c.label;
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.label;
  }
  BatteryParams battery;
  // The first battery field is capacity; 10 rises to its floor of 50.
  batteryFields()[0].apply(battery, 10.0);
  EXPECT_EQ(battery.capacity, 50.0);
  EXPECT_EQ(barometerFields().size(), 5u);
}

TEST(EditorRules, WorldVectorsAreShownEastNorthUpAndStoredNorthEastDown) {
  // Earth field: north, east and down = -up each within -100..100, as the file admits them.
  expectNear(earthFieldFromShown(V3(21, 0, -45), {20.0f, 5.0f, 40.0f}), V3(5, 20, -40));
  // Up -145 means down 145, which is clamped to 100.
  expectNear(earthFieldFromShown(V3(21, 0, -45), {20.0f, 5.0f, -145.0f}), V3(5, 20, 100));
  // Initial position estimate: north and east within ±200, up 0..200.
  expectNear(positionEstimateFromShown(V3::Zero(), {300.0f, -300.0f, 10.0f}), V3(-200, 200, -10));
  // Start position: the drone stands on the ground whatever up was typed.
  expectNear(startPositionFromShown(V3::Zero(), {3.0f, 4.0f, 7.0f}, 0.1), V3(4, 3, -0.05));
  // Wind region position, size, constant wind and gusty direction.
  expectNear(windPositionFromShown(V3::Zero(), {0.0f, 250.0f, -5.0f}), V3(200, 0, 0));
  // The shown east size of 0 rises to the floor of 0.1, stored in the second (east) component.
  expectNear(windSizeFromShown(V3(10, 10, 10), {0.0f, 10.0f, 10.0f}), V3(10, 0.1, 10));
  // With these inputs, a negative east and an upward wind both become 0, while a downward 3 (shown
  // up -3) is kept.
  expectNear(constantWindFromShown(V3(2, 1, 0), {-1.0f, 2.0f, 3.0f}), V3(2, 0, 0));
  expectNear(constantWindFromShown(V3(2, 1, 0), {1.0f, 2.0f, -3.0f}), V3(2, 1, 3));
  // (3, 0, 4) has length 5, so east 0.6 and up 0.8 become stored (0, 0.6, -0.8). A zero vector has
  // no direction and gives no value.
  expectNear(gustyDirectionFromShown({3.0f, 0.0f, 4.0f}).value(), V3(0, 0.6, -0.8));
  EXPECT_FALSE(gustyDirectionFromShown({0.0f, 0.0f, 0.0f}).has_value());
  const auto shown = shownEnu(V3(1, 0, 0));
  // Stored north-east-down (1, 0, 0) is shown as east 0, north 1, up -0; the float keeps the sign
  // of zero.
  EXPECT_EQ(shown, (std::array<float, 3>{0.0f, 1.0f, -0.0f}));
}

// The magnetometer's field and bias are kept within what the configuration reader admits, either
// sign (-100..100 and -1..1 µT per stored axis), the noise within its 0..1: an edit of one component
// leaves the others, the default field's down -45 and bias's z -0.01 among them, and every value the
// editor stores reads back from the file as stored. The editor held the field to 0..100 and the bias
// to 0..1, so an edit of the field's east to 12 stored (21, 12, 0).
TEST(EditorRules, MagnetometerVectorsKeepEitherSignAsTheFileDoes) {
  const MagnetometerParams defaults;
  ASSERT_EQ(defaults.earth_magnetic_field, V3(21, 0, -45));  // shown east-north-up (0, 21, 45)
  ASSERT_EQ(defaults.bias, V3(0.01, 0.02, -0.01));
  ASSERT_EQ(defaults.noise_stddev, V3(0.05, 0.08, 0.12));
  enum class Row { Field, Noise, Bias };
  struct Case {
    const char* what;
    Row row;
    std::array<float, 3> shown;  // the field east-north-up, the noise and bias in their stored order
    V3 stored;
  };
  // The field is clamped to ±100 per axis, the bias to ±1, and the noise to 0..1. Field rows are
  // shown east-north-up, so "east typed 12" lands in stored y and "up typed -40" is stored as down
  // 40.
  const Case cases[] = {
      {"field, east typed 12", Row::Field, {12.0f, 21.0f, 45.0f}, V3(21, 12, -45)},
      {"field, east typed -12", Row::Field, {-12.0f, 21.0f, 45.0f}, V3(21, -12, -45)},
      {"field, north typed -30.5", Row::Field, {0.0f, -30.5f, 45.0f}, V3(-30.5, 0, -45)},
      {"field, up typed -40", Row::Field, {0.0f, 21.0f, -40.0f}, V3(21, 0, 40)},
      {"field, up typed 150", Row::Field, {0.0f, 21.0f, 150.0f}, V3(21, 0, -100)},
      {"field, north typed -150", Row::Field, {0.0f, -150.0f, 45.0f}, V3(-100, 0, -45)},
      {"field, east typed 101", Row::Field, {101.0f, 21.0f, 45.0f}, V3(21, 100, -45)},
      {"bias, x typed 0.5", Row::Bias, {0.5f, 0.02f, -0.01f}, V3(0.5, 0.02, -0.01)},
      {"bias, y typed -0.3", Row::Bias, {0.01f, -0.3f, -0.01f}, V3(0.01, -0.3, -0.01)},
      {"bias, z typed -5", Row::Bias, {0.01f, 0.02f, -5.0f}, V3(0.01, 0.02, -1)},
      {"bias, x typed 2", Row::Bias, {2.0f, 0.02f, -0.01f}, V3(1, 0.02, -0.01)},
      {"noise, x typed 0.2", Row::Noise, {0.2f, 0.08f, 0.12f}, V3(0.2, 0.08, 0.12)},
      {"noise, y typed -0.1", Row::Noise, {0.05f, -0.1f, 0.12f}, V3(0.05, 0, 0.12)},
      {"noise, z typed 3", Row::Noise, {0.05f, 0.08f, 3.0f}, V3(0.05, 0.08, 1)},
  };
  // Each case starts from a fresh copy of the defaults and edits only one row, so the other two
  // rows keep their defaults through the JSON round trip.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MagnetometerParams edited = defaults;
    switch (c.row) {
      case Row::Field:
        edited.earth_magnetic_field = earthFieldFromShown(defaults.earth_magnetic_field, c.shown);
        EXPECT_EQ(edited.earth_magnetic_field, c.stored);
        break;
      case Row::Noise:
        edited.noise_stddev = magnetometerNoiseFromShown(defaults.noise_stddev, c.shown);
        EXPECT_EQ(edited.noise_stddev, c.stored);
        break;
      case Row::Bias:
        edited.bias = magnetometerBiasFromShown(defaults.bias, c.shown);
        EXPECT_EQ(edited.bias, c.stored);
        break;
    }
    // Written as the run's configuration is and read back as the simulator and the filter read it.
    nlohmann::json document = nlohmann::json::object();
    writeMagnetometer(document, edited);
    EXPECT_EQ(readMagnetometer(document), edited);
  }
  // The unchanged rows of the defaults stay as they are, to the last digit.
  EXPECT_EQ(earthFieldFromShown(defaults.earth_magnetic_field, shownEnu(defaults.earth_magnetic_field)),
            defaults.earth_magnetic_field);
  EXPECT_EQ(magnetometerBiasFromShown(defaults.bias, {0.01f, 0.02f, -0.01f}), defaults.bias);
}

TEST(EditorRules, ComponentsStillShowingTheirValueKeepTheStoredDouble) {
  // A float widget shows 0.1 as 0.1f; writing that back must not turn the stored 0.1 into 0.100000001.
  const V3 stored(0.1, 0.2, -0.3);
  const auto unchanged = shownEnu(stored);
  // Every shown component still equals the float of its stored value, so each keeps its stored
  // double exactly.
  EXPECT_EQ(windPositionFromShown(stored, unchanged), V3(0.1, 0.2, -0.3));
  // A typed component is the shortest decimal the float stands for.
  const V3 edited = windPositionFromShown(stored, {0.2f, 0.7f, 0.3f});
  EXPECT_EQ(edited.x(), 0.7);
  EXPECT_EQ(edited.y(), 0.2);
  // Only the middle diagonal entry changed; it is stored as 0.02, not as the float's widened
  // value.
  EXPECT_EQ(inertiaFromShown(Eigen::Vector3d(0.03, 0.03, 0.05).asDiagonal(), {0.03f, 0.02f, 0.05f})(1, 1), 0.02);
}

TEST(EditorRules, AnglesAreShownInDegreesAndStoredInRadians) {
  const std::array<double, 15> before{};
  // Row 2 covers indices 6 to 8 and takes degrees. 10° becomes 0.174533 rad, 200° is clamped to π,
  // and -5° rises to 0.
  const auto after = uncertaintyAfterEdit(before, 2, {10.0, 200.0, -5.0});
  EXPECT_NEAR(after[6], 0.174533, 1e-6);
  EXPECT_EQ(after[7], kPi);
  EXPECT_EQ(after[8], 0.0);
  for (std::size_t i = 0; i < 15; ++i) {
    if (i < 6 || i > 8) {
      EXPECT_EQ(after[i], 0.0) << i;
    }
  }
  // Row 0 covers indices 0 to 2, is not converted, and is clamped to 0..200.
  const auto position = uncertaintyAfterEdit(before, 0, {-1.0, 250.0, 3.0});
  EXPECT_EQ(position[0], 0.0);
  EXPECT_EQ(position[1], 200.0);
  EXPECT_EQ(position[2], 3.0);
  // A row index past the table leaves the array unchanged.
  EXPECT_EQ(uncertaintyAfterEdit(before, 5, {1.0, 1.0, 1.0}), before) << "no sixth row";
  // A row shown unchanged keeps its radians exactly.
  std::array<double, 15> stored{};
  stored[9] = 0.008726646259971648;
  // 0.5° stored as radians, shown and written back unchanged, keeps its exact bits.
  EXPECT_EQ(uncertaintyAfterEdit(stored, 3, uncertaintyRowShown(stored, 3))[9], stored[9]);

  EXPECT_NEAR(radiansFromShownDegrees(0.0, 30.0, kTiltDegLimits), 0.5235987755982988, 1e-15);
  // 500° is clamped to the tilt limit's upper end of 180.9° before conversion.
  EXPECT_NEAR(radiansFromShownDegrees(0.0, 500.0, kTiltDegLimits), 180.9 * 0.017453292519943295, 1e-15);
  // The yaw tolerance range clamps -0.5° to -0.01° and 95° to 90° (π/2).
  EXPECT_EQ(radiansFromShownDegrees(0.0, -0.5, kYawToleranceDeg), -0.01 * 0.017453292519943295);
  EXPECT_EQ(radiansFromShownDegrees(0.0, 95.0, kYawToleranceDeg), kPi / 2);
}

TEST(EditorRules, DroneGeometryKeepsTheBodyInsideTheArms) {
  // Body length cut to √2 × arm; arm lengthened to reach past the body.
  const V3 body = bodyDimensionsForArm(V3(0.5, 0.2, 0.1), 0.225);
  EXPECT_NEAR(body.x(), std::numbers::sqrt2 * 0.225, 1e-12);
  EXPECT_EQ(body.y(), 0.2);
  EXPECT_EQ(body.z(), 0.1);
  // Arm 0.1 is lengthened to 0.5/√2 ≈ 0.354 to reach past body length 0.5. Arm 0.3 already does
  // for body length 0.3 and is kept.
  EXPECT_NEAR(armLengthForBody(0.1, V3(0.5, 0.2, 0.1)), 0.5 / std::numbers::sqrt2, 1e-12);
  EXPECT_EQ(armLengthForBody(0.3, V3(0.3, 0.2, 0.1)), 0.3);
  // The body is also clamped to its own range: length 2 and height 3 fall to 1, and width 0 rises
  // to 0.01.
  expectNear(bodyDimensionsForArm(V3(2.0, 0.0, 3.0), 1.0), V3(1.0, 0.01, 1.0));
  // For a 0.005 arm both length and width are cut to √2 × 0.005, and height 0 rises to 0.05.
  expectNear(bodyDimensionsForArm(V3(0.5, 0.5, 0.0), 0.005), V3(0.005 * std::numbers::sqrt2, 0.005 * std::numbers::sqrt2, 0.05));

  const Eigen::Matrix3d full = (Eigen::Matrix3d() << 1, 2, 3, 4, 5, 6, 7, 8, 9).finished();
  // The diagonal is clamped to 0.0001..10 and every off-diagonal entry is zeroed.
  const Eigen::Matrix3d inertia = inertiaFromShown(full, {0.0f, 0.02f, 50.0f});
  EXPECT_EQ(inertia(0, 0), 0.0001);
  EXPECT_EQ(inertia(1, 1), 0.02);
  EXPECT_EQ(inertia(2, 2), 10.0);
  EXPECT_EQ(inertia(0, 1) + inertia(0, 2) + inertia(1, 0) + inertia(1, 2) + inertia(2, 0) + inertia(2, 1), 0.0);

  EXPECT_EQ(standingDown(0.1, std::nullopt), -0.05);
  // Home switched on puts the pad at float -0.03, so the start stands at -0.03 - 0.05 ≈ -0.08.
  EXPECT_NEAR(standingDown(0.1, homeSwitchedOn()), -0.08, 1e-8);
}

TEST(EditorRules, WaypointFormAndItsRow) {
  WaypointForm form;
  form.positionEnu = {10.0, 20.0, 5.0};
  form.yawDeg = 90.0;
  // East-north-up (10, 20, 5) becomes north-east-down (20, 10, -5), and 90° becomes π/2.
  // Acceptance yaw (about 5°), radius 0.2 and a 1 s hold come from the form's defaults.
  const msg::Waypoint waypoint = waypointFromForm(form);
  expectNear(waypoint.position, V3(20, 10, -5));
  EXPECT_NEAR(waypoint.yaw, kPi / 2, 1e-15);
  EXPECT_NEAR(waypoint.acceptance_yaw, 0.0872665, 1e-7);
  EXPECT_EQ(waypoint.acceptance_radius, 0.2);
  ASSERT_TRUE(waypoint.hold_time.has_value());
  EXPECT_EQ(*waypoint.hold_time, 1.0);

  // The row texts show the position back in east-north-up with two decimals, yaw with one decimal,
  // and acceptance yaw in degrees.
  const WaypointRowTexts row = waypointRow(3, waypoint);
  EXPECT_EQ(row.id, "3");
  EXPECT_EQ(row.position, "(10.00, 20.00, 5.00)");
  EXPECT_EQ(row.yaw, "90.0");
  EXPECT_EQ(row.acceptanceRadius, "0.20");
  EXPECT_EQ(row.acceptanceYaw, "5.00");
  EXPECT_EQ(row.holdTime, "1.00");
  // With hold switched off the waypoint has no hold time, and its row reads "Flythrough".
  form.hold = false;
  form.positionEnu = {0.0, 0.0, 0.0};
  EXPECT_EQ(waypointRow(0, waypointFromForm(form)).holdTime, "Flythrough");
  EXPECT_EQ(waypointRow(0, waypointFromForm(form)).position, "(0.00, 0.00, 0.00)");

  // East and north are clamped to ±200, and up rises to at least 0.
  const auto limited = limitFormPosition({-300.0, 300.0, -1.0});
  EXPECT_EQ(limited, (std::array<double, 3>{-200.0, 200.0, 0.0}));
}

TEST(EditorRules, ClearanceMarginOutsideItsRangeIsRefused) {
  // Percent becomes a fraction, so 150 becomes 1.5. The range 0..10000 includes both ends.
  EXPECT_EQ(marginFromPercent(150.0f), 1.5);
  EXPECT_EQ(marginFromPercent(0.0f), 0.0);
  EXPECT_EQ(marginFromPercent(10000.0f), 100.0);
  // Values outside the range and NaN are refused with no value, not clamped.
  EXPECT_FALSE(marginFromPercent(-1.0f).has_value());
  EXPECT_FALSE(marginFromPercent(10000.5f).has_value());
  EXPECT_FALSE(marginFromPercent(std::nanf("")).has_value());
  EXPECT_EQ(marginRangeText(), "Margin must be within [0, 10000]%");
  EXPECT_FLOAT_EQ(marginShownPercent(0.3), 30.0f);
}

TEST(EditorRules, HomeAndStartPosition) {
  const V3 home = homeSwitchedOn();
  // The home's down is the float -0.03 widened to double, which is not the double -0.03.
  EXPECT_EQ(home, V3(0, 0, static_cast<double>(-0.03f)));
  expectNear(startOnHome(home, 0.1), V3(0, 0, -0.08), 1e-8);
  expectNear(startWithoutHome(V3(4, 3, -0.08), 0.1), V3(4, 3, -0.05));
  // East 5 and north -300 are stored as north -200 (clamped) and east 5.
  const V3 typed = homeFromShown({5.0, -300.0, 3.0});
  EXPECT_EQ(typed.x(), -200.0);
  EXPECT_EQ(typed.y(), 5.0);
  EXPECT_EQ(typed.z(), static_cast<double>(-0.03f)) << "the typed height is ignored";
}

TEST(EditorRules, RuleItemsMapToTheirValues) {
  struct Case {
    msg::Subsystem subsystem;
    std::optional<int> item;
  };
  // The barometer has no item in the rule lists. Every subsystem that has an item maps back to
  // itself.
  const Case cases[] = {{msg::Subsystem::Gps, 0},       {msg::Subsystem::Mag, 2},
                        {msg::Subsystem::Barometer, {}}, {msg::Subsystem::Battery, 3},
                        {msg::Subsystem::Actuator4, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(subsystemItem(c.subsystem), c.item) << static_cast<int>(c.subsystem);
    if (c.item) {
      EXPECT_EQ(subsystemOfItem(*c.item), c.subsystem);
    }
  }
  // Unknown and Ok offer no item; items 0 and 1 are Degraded and Failed.
  EXPECT_EQ(healthItem(msg::Health::Unknown), std::nullopt);
  EXPECT_EQ(healthItem(msg::Health::Ok), std::nullopt);
  EXPECT_EQ(healthOfItem(0), msg::Health::Degraded);
  EXPECT_EQ(healthOfItem(1), msg::Health::Failed);

  const PolicyRule policy = newPolicyRule();
  EXPECT_EQ(policy.subsystem, msg::Subsystem::Gps);
  EXPECT_EQ(policy.trigger, msg::Health::Failed);
  EXPECT_FALSE(policy.system_status_change || policy.flight_mode_change);
  const EventRule event = newEventRule();
  EXPECT_EQ(event.trigger, msg::FlightMilestone::WaypointsCompleted);
  EXPECT_FALSE(event.terminate_simulation || event.locked || event.system_status_change || event.flight_mode_change);

  const WindRegion region = newWindRegion();
  EXPECT_EQ(region.type, msg::WindFieldType::Constant);
  EXPECT_EQ(region.shape, msg::RegionShape::Box);
  EXPECT_EQ(region.size, V3(10, 10, 10));
  EXPECT_EQ(region.constant_wind, V3(2, 1, 0));
  // Stored (north 2, east 1, down 0) is shown as (1, 2, -0).
  EXPECT_EQ(shownEnu(region.constant_wind), (std::array<float, 3>{1.0f, 2.0f, -0.0f}));
  // Along (1, 0.5, 0), of unit length as a file's region reads back.
  expectNear(region.gusty_direction, V3(1, 0.5, 0) / std::sqrt(1.25), 1e-15);
}

TEST(EditorRules, FullListsRefuseWithTheirText) {
  struct Case {
    std::optional<std::string> (*refusal)(std::size_t);
    std::size_t capacity;
    const char* text;
  };
  const Case cases[] = {
      {waypointCapacityRefusal, 1000, "Cannot load waypoint: reached capacity (1000)"},
      {policyRuleCapacityRefusal, 10, "Cannot add new rule, reached capacity (10)"},
      {eventRuleCapacityRefusal, 5, "Cannot add new rule, reached capacity (5)"},
      {windRegionCapacityRefusal, 100, "Cannot add new wind region, at capacity (100)"},
  };
  for (const Case& c : cases) {
    // One below capacity is accepted. At capacity, and above it for a list loaded beyond capacity,
    // the same refusal text is returned.
    EXPECT_EQ(c.refusal(c.capacity - 1), std::nullopt) << c.text;
    EXPECT_EQ(c.refusal(c.capacity), c.text);
    EXPECT_EQ(c.refusal(c.capacity + 3), c.text) << "a list loaded beyond capacity is not grown";
  }
}

TEST(EditorRules, WhoMayEdit) {
  struct Case {
    const char* name;
    LockInputs in;
    bool standard, general, form, removal;
  };
  // Each row names a session state and the four lock results expected for it.
  const Case cases[] = {
      {"idle live", {false, true, false, false}, false, false, false, false},
      {"request pending", {false, true, false, true}, true, false, true, true},
      {"running", {false, false, false, false}, true, true, false, true},
      {"stopped", {false, false, true, false}, true, true, true, true},
      {"replay", {true, true, false, false}, true, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standardLock(c.in), c.standard) << c.name;
    EXPECT_EQ(generalLock(c.in), c.general) << c.name;
    EXPECT_EQ(waypointFormLock(c.in), c.form) << c.name;
    EXPECT_EQ(waypointRemovalLock(c.in), c.removal) << c.name;
  }
  const LockInputs idle;
  // With default inputs, eventRuleLock and startPositionLock both follow their second argument
  // alone.
  EXPECT_TRUE(eventRuleLock(idle, true));
  EXPECT_FALSE(eventRuleLock(idle, false));
  EXPECT_TRUE(startPositionLock(idle, true));
  EXPECT_FALSE(startPositionLock(idle, false));
}

TEST(EditorRules, FootButtonsAndWhyTheyAreDisabled) {
  struct Case {
    const char* name;
    FootInputs in;
    bool save, overwrite, reset;
    const char* saveTip;
    const char* overwriteTip;
  };
  const LockInputs idle;
  const LockInputs running{false, false, false, false};
  const LockInputs pending{false, true, false, true};
  const LockInputs replay{true, true, false, false};
  const char* none = "";
  // Save as New stays enabled while idle even without an edit. Overwrite needs both an edit and a
  // mission that may be overwritten. Reset All needs an edit. Running, replay and pending states
  // disable all three, with the matching reason as the tooltip.
  const Case cases[] = {
      {"loaded, unchanged", {idle, false, true, true}, true, false, false, none, "No changes detected"},
      {"loaded, edited", {idle, true, true, true}, true, true, true, none, none},
      {"built-in default, edited", {idle, true, true, false}, true, false, true, none,
       "This configuration cannot be overwritten"},
      {"no mission, edited", {idle, true, false, false}, true, false, true, none,
       "This configuration cannot be overwritten"},
      {"no mission, unchanged", {idle, false, false, false}, true, false, false, none,
       "This configuration cannot be overwritten"},
      {"running", {running, true, true, true}, false, false, false, "A present run is active. Reset it to save",
       "A present run is active. Reset it to save"},
      {"replay", {replay, false, true, true}, false, false, false, "A present run is active. Reset it to save",
       "A present run is active. Reset it to save"},
      {"pending", {pending, true, true, true}, false, false, false, "Waiting for another operation to finish...",
       "Waiting for another operation to finish..."},
  };
  for (const Case& c : cases) {
    const FootButtons b = footButtons(c.in);
    EXPECT_EQ(b.saveAsNew.enabled, c.save) << c.name;
    EXPECT_EQ(b.overwrite.enabled, c.overwrite) << c.name;
    EXPECT_EQ(b.resetAll.enabled, c.reset) << c.name;
    // A tooltip is checked only for a disabled button; Reset All's tooltip is the same in every
    // state.
    if (!c.save) {
      EXPECT_EQ(b.saveAsNew.tooltip, c.saveTip) << c.name;
    }
    if (!c.overwrite) {
      EXPECT_EQ(b.overwrite.tooltip, c.overwriteTip) << c.name;
    }
    EXPECT_EQ(b.resetAll.tooltip, kResetAllTooltip) << c.name;
  }
}

TEST(EditorRules, SaveDialogBuffersAreCutAndTerminated) {
  std::array<char, 128> buffer;
  buffer.fill('x');
  // 200 characters into 128 bytes keep 127 and end with the terminator.
  copyToBuffer(buffer, std::string(200, 'n'));
  EXPECT_EQ(std::string(buffer.data()), std::string(127, 'n'));
  EXPECT_EQ(buffer[127], '\0');
  copyToBuffer(buffer, "short");
  EXPECT_EQ(std::string(buffer.data()), "short");
  // The tail left from the longer copy is zero-filled, not just ended at index 5.
  EXPECT_EQ(buffer[6], '\0') << "what was there before is cleared";
  // A cut never splits a character.
  std::array<char, 4> tiny;
  // The two-byte sequence after "ab" would need bytes 2 and 3, leaving no room for the terminator,
  // so the whole character is dropped.
  copyToBuffer(tiny, "ab\xC3\xA9");
  EXPECT_EQ(std::string(tiny.data()), "ab");
  EXPECT_EQ(fileStemUtf8("/root/missions/N2.json"), "N2");
  // Bytes beyond ASCII are kept unchanged in the stem.
  EXPECT_EQ(fileStemUtf8("missions/Vue \xC3\xA9t\xC3\xA9.json"), "Vue \xC3\xA9t\xC3\xA9");
}


TEST(EditorRules, NumbersThatRoundToZeroAreShownWithoutASign) {
  struct Case {
    double value;
    const char* format;
    double shown;
  };
  // A value that prints as zero under its format is returned as +0.0; any other value is returned
  // unchanged. -0.005 under %.2f and -1e-300 under %.3e do not print as zero, so they are kept,
  // while -0.04 under %.1f prints as zero.
  const Case cases[] = {
      {-0.0, "%.2f", 0.0},      {-0.004, "%.2f", 0.0},      {-0.005, "%.2f", -0.005}, {-0.0004, "%.3f", 0.0},
      {-2.3e-9, "%0.6f", 0.0},  {-1e-300, "%.3e", -1e-300}, {-0.0, "%.3e", 0.0},      {0.004, "%.2f", 0.004},
      {-0.04, "%.1f", 0.0},     {-12.0, "%.2f", -12.0},
  };
  for (const Case& c : cases) {
    const double shown = gui::shownNumber(c.value, c.format);
    EXPECT_EQ(shown, c.shown) << c.value << " " << c.format;
    EXPECT_FALSE(std::signbit(shown) && shown == 0.0) << c.value << " " << c.format;
  }
  // NaN passes through, and the float overload also clears the sign of a negative zero.
  EXPECT_TRUE(std::isnan(gui::shownNumber(std::nan(""), "%.2f")));
  EXPECT_EQ(gui::shownNumber(-0.0f, "%.2f"), 0.0f);
  EXPECT_FALSE(std::signbit(gui::shownNumber(-0.0f, "%.2f")));
}

}  // namespace
}  // namespace aerovant::gui::editor
