#pragma once

// What a run's recording holds: the seventeen files, their header lines and the
// text of one data line per record. Pure formatting; the logger adds files and locks.

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <Eigen/Core>
#include <fmt/format.h>

#include "core/topic_key.hpp"
#include "msg/actuator_commands.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/barometer_data.hpp"
#include "msg/battery_data.hpp"
#include "msg/control_commands.hpp"
#include "msg/drone_state.hpp"
#include "msg/enums.hpp"
#include "msg/flight_status.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/mission_progress.hpp"
#include "msg/monitor_status.hpp"
#include "msg/pid_log.hpp"
#include "msg/setpoint.hpp"
#include "msg/simulation_command.hpp"
#include "msg/state_estimate.hpp"
#include "msg/trajectory_target.hpp"
#include "msg/waypoint_progress.hpp"

namespace aerovant::sim {

struct RecordingFile {
  TopicKey key;
  std::string_view fileName;
  std::vector<std::string_view> columns;  // some rows end in empty names
};

// The rows in creation order.
const std::array<RecordingFile, 17>& recordingFiles();
inline const std::array<RecordingFile, 17>& kRecordingFiles = recordingFiles();

// The row of a key; throws std::out_of_range for a key that is not recorded.
const RecordingFile& recordingFile(TopicKey key);

// Every column name joined by ",", empty names included, then a line feed.
std::string headerLine(const RecordingFile& file);

// x,y,z of a vector in the default stream rendering (six significant digits).
void writeVec3(std::ostream& out, const Eigen::Vector3d& v);

// Data lines without their line end, appended to `out`.
using LineBuffer = fmt::memory_buffer;
void appendLine(LineBuffer& out, const msg::DroneState& r);
void appendLine(LineBuffer& out, const msg::StateEstimate& r);
void appendLine(LineBuffer& out, const msg::Setpoint& r);
void appendLine(LineBuffer& out, const msg::TrajectoryTarget& r);
void appendLine(LineBuffer& out, const msg::ControlCommands& r);
void appendLine(LineBuffer& out, const msg::PIDLog& r);
void appendLine(LineBuffer& out, const msg::ActuatorCommands& r);
void appendLine(LineBuffer& out, const msg::ActuatorFeedback& r);
void appendLine(LineBuffer& out, const msg::ImuData& r);
void appendLine(LineBuffer& out, const msg::GpsData& r);
void appendLine(LineBuffer& out, const msg::MagnetometerData& r);
void appendLine(LineBuffer& out, const msg::BarometerData& r);
void appendLine(LineBuffer& out, const msg::BatteryData& r);
void appendLine(LineBuffer& out, const msg::MonitorStatus& r);
void appendLine(LineBuffer& out, const msg::FlightStatus& r);
void appendLine(LineBuffer& out, const msg::SimulationCommand& r);
// The waypoint line of the active record `active` of `progress`.
void appendLine(LineBuffer& out, const msg::MissionProgress& progress, const msg::WaypointProgress& active);

// Lets a MissionProgress through to waypoint.csv only when its active record or its
// mission status differs from the last one written.
class WaypointChangeFilter {
 public:
  WaypointChangeFilter();
  // The active record to write, or null when nothing is to be written.
  const msg::WaypointProgress* admit(const msg::MissionProgress& progress);

  static msg::WaypointProgress startingRecord();

 private:
  msg::WaypointProgress lastWaypoint_;
  msg::MissionStatus lastMissionStatus_ = msg::MissionStatus::Uninitialized;
};

}  // namespace aerovant::sim
