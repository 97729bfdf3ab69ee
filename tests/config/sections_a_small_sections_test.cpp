/*
 * Checks the general, rate, sensor-switch, monitor and battery readers and writers on small JSON
 * documents. For each section, the tests separate three cases: an absent section gives member
 * defaults silently, missing keys give key defaults with one warning each, and out-of-range keys
 * warn and fall back. Times are held in memory as integer microseconds but written in the file as
 * seconds, so several tests round-trip values through dump and parse. These check that the
 * seconds-to-microseconds conversion and the range checks at the limits do not drift. The exact
 * wording of each warning is pinned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/sections/battery_section.hpp"
#include "config/sections/general_section.hpp"
#include "config/sections/monitor_section.hpp"
#include "config/sections/rate_section.hpp"
#include "config/sections/sensors_enabled_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// ---- general ----

TEST(GeneralSection, AbsentOrNotAnObjectGivesSectionDefaultsSilently) {
  // An absent section, an array and a bare number all count as no general section.
  for (const json& doc : {json::parse("{}"), json::parse(R"({"general": [1]})"), json::parse("7")}) {
    testing::SectionLog log;
    const GeneralParams g = readGeneral(doc);
    EXPECT_EQ(g, GeneralParams{});
    EXPECT_EQ(g.central_thread_number, 0u);
    EXPECT_TRUE(g.gui_enabled);
    // The member defaults are use_real_state true and a sim_time of 0, whereas the key defaults
    // below are false and 60 s.
    EXPECT_TRUE(g.use_real_state);
    EXPECT_EQ(g.sim_time, 0);
    EXPECT_EQ(g.sensor_seed, 42u);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(GeneralSection, EmptyObjectGivesKeyDefaultsWithOneWarningEach) {
  testing::SectionLog log;
  // The warnings come in the reader's key order, and central_thread_number's message is the only
  // one without a value.
  const GeneralParams g = readGeneral(json::parse(R"({"general": {}})"));
  EXPECT_EQ(g.central_thread_number, 0u);
  EXPECT_TRUE(g.gui_enabled);
  EXPECT_FALSE(g.sim_time_based);
  EXPECT_EQ(g.sim_time, 60'000'000);
  EXPECT_FALSE(g.use_real_state);
  EXPECT_FALSE(g.monitor);
  EXPECT_EQ(g.sensor_seed, 42u);
  EXPECT_EQ(log.lines(), (Lines{"Config key 'central_thread_number' missing. Using default",
                                "Config key 'gui_enabled' missing. Using default: true",
                                "Config key 'sim_time_based' missing. Using default: false",
                                "Config key 'sim_time' missing. Using default: 60",
                                "Config key 'use_real_state' missing. Using default: false",
                                "Config key 'monitor' missing. Using default: false",
                                "Config key 'sensor_seed' missing. Using default: 42"}));
}

TEST(GeneralSection, Values) {
  struct Case {
    const char* general;
    std::uint64_t threads;
    std::int64_t simTimeUs;
    std::uint64_t seed;
    Lines warnings;
  };
  // Fixed boolean keys added to every case, so only the three numeric keys vary.
  const char* rest = R"("gui_enabled": false, "sim_time_based": true, "use_real_state": true, "monitor": true)";
  const std::vector<Case> cases = {
      {R"("central_thread_number": 3, "sim_time": 90.5, "sensor_seed": 1000)", 3, 90'500'000, 1000, {}},
      {R"("central_thread_number": true, "sim_time": 0.5, "sensor_seed": 0)", 1, 500'000, 0, {}},
      {R"("central_thread_number": 5, "sim_time": 900, "sensor_seed": 7)",
       0,
       900'000'000,
       7,
       {"Config key 'central_thread_number' out of range (0..4). Got: 5. Using default: 0"}},
      {R"("central_thread_number": 0, "sim_time": 0.4, "sensor_seed": 1001)",
       0,
       60'000'000,
       42,
       {"Config key 'sim_time' out of range (0.5..900). Got: 0.4. Using default: 60",
        "Config key 'sensor_seed' out of range (0..1000). Got: 1001. Using default: 42"}},
      // 0 s is the written form of "no limit" and reads back as 0.
      {R"("central_thread_number": 0, "sim_time": 0, "sensor_seed": 42)", 0, 0, 42, {}},
      {R"("central_thread_number": 0, "sim_time": 0.0, "sensor_seed": -1)",
       0,
       0,
       42,
       {"Config key 'sensor_seed' out of range (0..1000). Got: -1. Using default: 42"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.general);
    testing::SectionLog log;
    // Each case's keys are spliced into one general object together with the fixed rest.
    const GeneralParams g = readGeneral(json::parse(std::string(R"({"general": {)") + c.general + ", " + rest + "}}"));
    EXPECT_EQ(g.central_thread_number, c.threads);
    EXPECT_EQ(g.sim_time, c.simTimeUs);
    EXPECT_EQ(g.sensor_seed, c.seed);
    EXPECT_FALSE(g.gui_enabled);
    EXPECT_TRUE(g.sim_time_based);
    EXPECT_TRUE(g.use_real_state);
    EXPECT_TRUE(g.monitor);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

TEST(GeneralSection, WriterSetsEveryKeyAndReadsBack) {
  GeneralParams g;
  g.central_thread_number = 2;
  g.gui_enabled = false;
  g.sim_time = 90'500'000;
  g.sensor_seed = 7;
  // The writer must replace a non-object general value with a full object.
  json doc = json::parse(R"({"general": "junk"})");
  writeGeneral(doc, g);
  EXPECT_EQ(doc["general"], json::parse(R"({"central_thread_number": 2, "gui_enabled": false,
      "sim_time_based": false, "sim_time": 90.5, "use_real_state": true, "monitor": false, "sensor_seed": 7})"));
  // The thread count is written as an unsigned integer, not as a float.
  EXPECT_TRUE(doc["general"]["central_thread_number"].is_number_unsigned());
  testing::SectionLog log;
  EXPECT_EQ(readGeneral(json::parse(doc.dump())), g);
  EXPECT_TRUE(log.lines().empty());
  // The member default (no time limit) survives a write and read too.
  json fresh;
  writeGeneral(fresh, GeneralParams{});
  EXPECT_EQ(readGeneral(json::parse(fresh.dump())), GeneralParams{});
}

// ---- rate ----

TEST(RateSection, AbsentGivesDefaultsSilently) {
  testing::SectionLog log;
  // An absent rate section gives the member rates and no warnings.
  const RateParams r = readRate(json::object());
  EXPECT_EQ(r, RateParams{});
  EXPECT_EQ(r.barometer, 10u);
  // Indexed access is pinned at a few positions, including index 16, one past the highest one
  // listed, which reads 0.
  EXPECT_EQ(r[0], 500u);
  EXPECT_EQ(r[7], 10u);
  EXPECT_EQ(r[15], 20u);
  EXPECT_EQ(r[16], 0u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(RateSection, OnlyFlightManagerOutOfRangeGivesItsDefaultAndMissingWarningsInReadOrder) {
  testing::SectionLog log;
  // flight_manager's range is 1..100, so 150 is refused and takes its default of 20. The other
  // fourteen keys are missing, which leaves the member defaults.
  const RateParams r = readRate(json::parse(R"({"rate": {"flight_manager": 150}})"));
  EXPECT_EQ(r, RateParams{});
  EXPECT_EQ(log.lines(), (Lines{"Config key 'dynamics' missing. Using default: 500",
                                "Config key 'pos_controller' missing. Using default: 150",
                                "Config key 'att_controller' missing. Using default: 300",
                                "Config key 'actuator' missing. Using default: 500",
                                "Config key 'gps' missing. Using default: 10",
                                "Config key 'imu' missing. Using default: 300",
                                "Config key 'magnetometer' missing. Using default: 10",
                                "Config key 'battery' missing. Using default: 20",
                                "Config key 'monitor' missing. Using default: 20",
                                "Config key 'trajectory' missing. Using default: 25",
                                "Config key 'waypoint_behaviour' missing. Using default: 10",
                                "Config key 'loiter_behaviour' missing. Using default: 10",
                                "Config key 'rtl_behaviour' missing. Using default: 10",
                                "Config key 'land_behaviour' missing. Using default: 10",
                                "Config key 'flight_manager' out of range (1..100). Got: 150. Using default: 20"}));
}

TEST(RateSection, RoundTripsEveryRateAndNeverWritesTheBarometer) {
  RateParams r;
  r.dynamics = 1000;
  r.pos_controller = 1;
  r.att_controller = 999;
  r.actuator = 400;
  r.imu = 250;
  r.gps = 200;
  r.magnetometer = 5;
  r.trajectory = 50;
  r.waypoint_behaviour = 11;
  r.loiter_behaviour = 12;
  r.rtl_behaviour = 13;
  r.land_behaviour = 14;
  r.battery = 15;
  r.monitor = 16;
  r.flight_manager = 100;
  json doc;
  writeRate(doc, r);
  // Fifteen rates are written. The barometer rate is not among them.
  EXPECT_EQ(doc["rate"].size(), 15u);
  EXPECT_FALSE(doc["rate"].contains("barometer"));
  testing::SectionLog log;
  EXPECT_EQ(readRate(json::parse(doc.dump())), r);
  EXPECT_TRUE(log.lines().empty());
}

// ---- sensor switches ----

TEST(SensorsEnabledSection, Cases) {
  struct Case {
    const char* doc;
    SensorsEnabled expected;
    Lines warnings;
  };
  // Switch order is imu, gps, magnetometer, barometer. The warning only appears when the sensors
  // key is missing entirely, not when it holds a number. A sensor value that is not an object
  // warns that its switch is missing and leaves it on. A wrong-typed switch warns with the
  // library's type_error text.
  const std::vector<Case> cases = {
      {"{}", {true, true, true, true}, {"No sensors config found. Defaulting to all sensors enabled"}},
      {R"({"sensors": 3})", {true, true, true, true}, {}},
      {R"({"sensors": {"imu": {"enabled": false}}})", {false, true, true, true}, {}},
      {R"({"sensors": {"imu": 3, "gps": {"enabled": false}, "magnetometer": {"enabled": false}}})",
       {true, false, false, true},
       {"Config key 'enabled' missing. Using default: true"}},
      {R"({"sensors": {"gps": {"enabled": "no"}}})",
       {true, true, true, true},
       {"Config key 'enabled' wrong type. [json.exception.type_error.302] type must be boolean, but is string Using "
        "default: true"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    testing::SectionLog log;
    EXPECT_EQ(readSensorsEnabled(json::parse(c.doc)), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

TEST(SensorsEnabledSection, WriterKeepsNoiseKeysBesideTheSwitch) {
  // The gps value is a number, so the writer must replace it with an object, while imu keeps its
  // noise key.
  json doc = json::parse(R"({"sensors": {"imu": {"gyro_noise_stddev": 0.002}, "gps": 5}})");
  // The barometer switch is false here, but no switch is written for it.
  writeSensorsEnabled(doc, SensorsEnabled{false, true, false, false});
  EXPECT_EQ(doc, json::parse(R"({"sensors": {"imu": {"gyro_noise_stddev": 0.002, "enabled": false},
      "gps": {"enabled": true}, "magnetometer": {"enabled": false}}})"));
  // The barometer is never in the file and reads back on.
  EXPECT_EQ(readSensorsEnabled(doc), (SensorsEnabled{false, true, false, true}));
}

// ---- monitor ----

TEST(MonitorSection, AbsentGivesSectionDefaultsSilently) {
  testing::SectionLog log;
  const MonitorParams m = readMonitor(json::object());
  // An absent monitor section gives the member tolerances in microseconds. max_baro_tolerance is
  // not read from the file, so it stays at its member value.
  EXPECT_EQ(m.max_gps_tolerance, 5'000'000);
  EXPECT_EQ(m.max_imu_tolerance, 50'000);
  EXPECT_EQ(m.max_mag_tolerance, 5'000'000);
  EXPECT_EQ(m.max_baro_tolerance, 5'000'000);
  EXPECT_EQ(m.max_actuator_tolerance, 100'000);
  EXPECT_EQ(m, MonitorParams{});
  EXPECT_TRUE(log.lines().empty());
}

TEST(MonitorSection, KeyDefaultsRangesAndSecondsToMicroseconds) {
  testing::SectionLog log;
  // A failsafe of 100 is accepted because the 0..100 range is inclusive, while -1 is refused. A
  // GPS tolerance of 0.05 s is below its 0.1 s minimum, and 120 s is the accepted upper bound for
  // the magnetometer.
  const MonitorParams m = readMonitor(json::parse(
      R"({"monitor": {"battery_failsafe_soc": 100, "battery_emergency_soc": -1, "max_gps_tolerance": 0.05,
          "max_imu_tolerance": 0.005, "max_mag_tolerance": 120}})"));
  EXPECT_EQ(m.battery_failsafe_soc, 100.0);
  EXPECT_EQ(m.battery_emergency_soc, 10.0);
  EXPECT_EQ(m.max_gps_tolerance, 500'000);
  EXPECT_EQ(m.max_imu_tolerance, 5'000);
  EXPECT_EQ(m.max_mag_tolerance, 120'000'000);
  EXPECT_EQ(m.max_baro_tolerance, 5'000'000);
  // The absent actuator key gives its key default of 0.5 s, which is 500'000 µs.
  EXPECT_EQ(m.max_actuator_tolerance, 500'000);
  EXPECT_EQ(log.lines(),
            (Lines{"Config key 'battery_emergency_soc' out of range (0..100). Got: -1. Using default: 10",
                   "Config key 'max_gps_tolerance' out of range (0.1..120). Got: 0.05. Using default: 0.5",
                   "Config key 'max_actuator_tolerance' missing. Using default: 0.5"}));
}

TEST(MonitorSection, TolerancesSurviveRepeatedWriteAndRead) {
  MonitorParams m;
  m.max_imu_tolerance = 50'000;        // 50000 × 1e-6 would be 0.049999999999999996
  m.max_actuator_tolerance = 100'000;  // and 100000 × 1e-6 0.09999999999999999
  m.max_gps_tolerance = 123'457;
  m.max_mag_tolerance = 60'000'000;
  // Each cycle reads back what the previous cycle wrote, so any rounding drift would build up and
  // show in a later cycle.
  for (int cycle = 0; cycle < 3; ++cycle) {
    json doc;
    writeMonitor(doc, m);
    EXPECT_FALSE(doc["monitor"].contains("max_baro_tolerance"));
    const MonitorParams back = readMonitor(json::parse(doc.dump()));
    EXPECT_EQ(back, m) << doc.dump();
    m = back;
  }
}

// Each tolerance at either end of its range is written so that it reads back without a warning, and
// a file written by a build that wrote 0.1 s as 0.09999999999999999 reads as 0.1 s; a value more than
// half a microsecond below the minimum is still refused.
TEST(MonitorSection, TolerancesAtTheEndsOfTheirRangesReadBack) {
  testing::SectionLog log;
  MonitorParams atMin;
  // The lowest accepted tolerances are 5 ms for imu and actuator, 0.1 s for gps and 10 ms for the
  // magnetometer.
  atMin.max_imu_tolerance = 5'000;
  atMin.max_gps_tolerance = 100'000;
  atMin.max_mag_tolerance = 10'000;
  atMin.max_actuator_tolerance = 5'000;
  MonitorParams atMax;
  atMax.max_imu_tolerance = atMax.max_gps_tolerance = atMax.max_mag_tolerance = atMax.max_actuator_tolerance =
      120'000'000;
  for (const MonitorParams& m : {atMin, atMax}) {
    json doc;
    writeMonitor(doc, m);
    EXPECT_EQ(readMonitor(json::parse(doc.dump())), m) << doc.dump();
  }
  json doc;
  writeMonitor(doc, atMin);
  // The written text must be exactly 0.1, not a value just below it that the range check would
  // refuse.
  EXPECT_EQ(doc["monitor"]["max_gps_tolerance"].dump(), "0.1");
  EXPECT_TRUE(log.lines().empty());

  // Values up to half a microsecond below a minimum round up to it: for example,
  // 0.09999999999999999 s reads as 100'000 µs. 0.0049994 s is 0.6 µs below the 0.005 s minimum, so
  // it is refused and the actuator tolerance falls back to 0.5 s.
  const MonitorParams earlier = readMonitor(json::parse(
      R"({"monitor": {"battery_failsafe_soc": 20, "battery_emergency_soc": 10, "max_gps_tolerance": 0.09999999999999999,
          "max_imu_tolerance": 0.0049999999999999996, "max_mag_tolerance": 0.0099999996,
          "max_actuator_tolerance": 0.0049994}})"));
  EXPECT_EQ(earlier.max_gps_tolerance, 100'000);
  EXPECT_EQ(earlier.max_imu_tolerance, 5'000);
  EXPECT_EQ(earlier.max_mag_tolerance, 10'000);
  EXPECT_EQ(earlier.max_actuator_tolerance, 500'000);
  EXPECT_EQ(log.lines(),
            (Lines{"Config key 'max_actuator_tolerance' out of range (0.005..120). Got: 0.0049994. Using default: 0.5"}));
}

// ---- battery ----

TEST(BatterySection, ReadsChecksAndRoundTrips) {
  testing::SectionLog log;
  // An absent battery section gives the member values and no warnings.
  EXPECT_EQ(readBattery(json::object()), BatteryParams{});
  const BatteryParams b = readBattery(
      json::parse(R"({"battery": {"capacity": 50, "nominal_voltage": 51, "internal_resistance": "x"}})"));
  EXPECT_EQ(b.capacity, 50.0);
  EXPECT_EQ(b.nominal_voltage, 11.1);
  EXPECT_EQ(b.internal_resistance, 0.04);
  EXPECT_EQ(log.lines(),
            (Lines{"Config key 'nominal_voltage' out of range (1..50). Got: 51. Using default: 11.1",
                   "Config key 'internal_resistance' wrong type. [json.exception.type_error.302] type must be "
                   "number, but is string Using default: 0.04"}));
  json doc;
  // The writer takes capacity, nominal voltage and internal resistance in that order, and all
  // three must read back unchanged.
  writeBattery(doc, BatteryParams{12000.0, 22.2, 0.001});
  EXPECT_EQ(readBattery(json::parse(doc.dump())), (BatteryParams{12000.0, 22.2, 0.001}));
}

}  // namespace
}  // namespace aerovant
