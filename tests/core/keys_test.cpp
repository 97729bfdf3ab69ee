/*
 * Checks the text names of the TopicKey and NodeType enums. Each test casts a raw number to the
 * enum, calls toString, and compares the result with a table of expected names in declaration
 * order. Numbers past the last enumerator must throw, and the tests pin the exact message text.
 * Adding, renaming or reordering an enumerator therefore means updating the table, its size check
 * and the boundary values here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "core/node_type.hpp"
#include "core/topic_key.hpp"

namespace aerovant {
namespace {

TEST(TopicKeyText, AllNamesInOrder) {
  const std::vector<std::string> names{
      "Int",           "Float",           "String",          "SimTime",          "SimCmd",
      "NodeRequest",   "SimReport",       "MonoCameraFrame", "GpsData",          "ImuData",
      "BarometerData", "MagnetometerData", "StateEstimate",  "ControlCommands",  "PIDLog",
      "ActuatorCommands", "ActuatorFeedback", "DroneState",  "SetPoint",         "Waypoint",
      "WaypointProgress", "TrajectoryTarget", "Mission",     "MissionProgress",  "MissionStatus",
      "MissionEvent",  "FlightStatus",    "BatteryStatus",   "MonitorStatus"};
  // The size check guards the loop bound: if a name is added or dropped in the table, the count
  // stops matching and the test halts before comparing shifted names.
  ASSERT_EQ(names.size(), 29u);
  for (unsigned value = 0; value < names.size(); ++value) {
    EXPECT_EQ(toString(static_cast<TopicKey>(value)), names[value]) << value;
  }
  // Pins the last enumerator at 28, so 29 in the next test is the first number past the range.
  EXPECT_EQ(static_cast<unsigned>(TopicKey::MonitorStatus), 28u);
}

TEST(TopicKeyText, UnknownValuesRaise) {
  // 29 is the first value past MonitorStatus; 100 and 255 probe far outside the range.
  for (unsigned value : {29u, 100u, 255u}) {
    try {
      (void)toString(static_cast<TopicKey>(value));
      // Reached only if toString returned instead of throwing; the streamed value shows which
      // input failed.
      FAIL() << value;
    } catch (const std::exception& e) {
      // The TopicKey message carries no number, unlike the NodeType message checked below.
      EXPECT_STREQ(e.what(), "Configuration error: Unknown TopicKey") << value;
    }
  }
}

TEST(NodeTypeText, AllNamesInOrder) {
  const std::vector<std::string> names{
      "Main",          "CommandProcessing", "Session",           "Camera",          "EKF",
      "IMU",           "GpsSensor",         "Magnetometer",      "DynamicSimulator", "Mixer",
      "Controller",    "Actuator",          "WaypointBehaviour", "LoiterBehaviour", "RtlBehaviour",
      "LandBehaviour", "TrajectoryGenerator", "FlightManager",   "BatteryManager",  "MonitorSystem",
      "StateLogger",   "Environment",       "DroneVisualizer"};
  // 23 names, so DroneVisualizer sits at 22 and 23 is the first value past the range.
  ASSERT_EQ(names.size(), 23u);
  for (unsigned value = 0; value < names.size(); ++value) {
    EXPECT_EQ(toString(static_cast<NodeType>(value)), names[value]) << value;
  }
  EXPECT_EQ(toString(NodeType::BatteryManager), "BatteryManager");
  EXPECT_EQ(static_cast<unsigned>(NodeType::BatteryManager), 18u);
}

TEST(NodeTypeText, UnknownValuesRaiseWithTheNumber) {
  for (unsigned value : {23u, 30u, 255u}) {
    try {
      (void)toString(static_cast<NodeType>(value));
      FAIL() << value;
    } catch (const std::exception& e) {
      // Unlike TopicKey, the message ends with the offending number, e.g. "...Unknown NodeType
      // value: 30".
      EXPECT_EQ(std::string(e.what()), "Configuration error: Unknown NodeType value: " + std::to_string(value));
    }
  }
}

}  // namespace
}  // namespace aerovant
