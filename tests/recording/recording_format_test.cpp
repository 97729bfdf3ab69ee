/*
 * Checks the CSV recording format in several parts. These are the ordered file table, the literal
 * header lines, and number spelling matched against printf's %g at precision 6, over fixed, random
 * and boundary doubles. They also cover the field count and field order of each record type, and
 * the special cases for GPS velocity, the monitor's barometer item and unset waypoint optionals.
 * Finally they test WaypointChangeFilter's decision about when a mission line is written. lineOf
 * renders one record through appendLine, and split turns a line back into fields for the checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "recording/recording_format.hpp"

namespace aerovant::sim {
namespace {

// std::getline yields nothing for a trailing empty field, so it is added by hand: "a,b," gives
// three fields, not two. An empty line gives zero fields.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

// The expected strings below carry no newline, so appendLine writes the fields only.
template <typename T>
std::string lineOf(const T& record) {
  LineBuffer out;
  appendLine(out, record);
  return fmt::to_string(out);
}

TEST(RecordingFiles, TableHoldsSeventeenDistinctFilesInCreationOrder) {
  using K = TopicKey;
  const std::pair<TopicKey, const char*> expected[] = {
      {K::DroneState, "state.csv"},       {K::StateEstimate, "estimate.csv"},
      {K::SetPoint, "setpoint.csv"},      {K::TrajectoryTarget, "trajectory_target.csv"},
      {K::ControlCommands, "control.csv"}, {K::PIDLog, "pid.csv"},
      {K::ActuatorCommands, "mixer.csv"}, {K::ActuatorFeedback, "actuator.csv"},
      {K::ImuData, "imu.csv"},            {K::GpsData, "gps.csv"},
      {K::MagnetometerData, "magnetometer.csv"}, {K::BarometerData, "barometer.csv"},
      {K::MissionProgress, "waypoint.csv"}, {K::BatteryStatus, "battery.csv"},
      {K::MonitorStatus, "monitor.csv"},  {K::FlightStatus, "flight_status.csv"},
      {K::SimCmd, "events.csv"},
  };
  const auto& files = recordingFiles();
  // Exactly seventeen entries, and the loop compares by index, so order matters as well as
  // content.
  ASSERT_EQ(files.size(), std::size(expected));
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].key, expected[i].first) << i;
    EXPECT_EQ(files[i].fileName, expected[i].second) << i;
  }
}

// Mixer and flight status headers end in empty column names, and the event header has spaces after
// its commas. These are compared character for character.
TEST(RecordingFiles, HeaderLinesKeepEmptyColumnNames) {
  struct Case {
    TopicKey key;
    const char* header;
  };
  // The header lines are what spreadsheets and plotting tools show: every one, literally.
  const Case cases[] = {
      {TopicKey::DroneState, "Stamp,x,y,z,vx,vy,vz,ax,ay,az,qw,qx,qy,qz,wx,wy,wz\n"},
      {TopicKey::StateEstimate, "Stamp,x,y,z,vx,vy,vz,qw,qx,qy,qz,wx,wy,wz,GX,GY,GZ,AX,AY,AZ\n"},
      {TopicKey::SetPoint, "Stamp,x,y,z,vx,vy,vz,ax,ay,az,yaw\n"},
      {TopicKey::TrajectoryTarget, "Stamp,x,y,z,yaw,target_time\n"},
      {TopicKey::ControlCommands, "Stamp,T,tX,tY,tZ\n"},
      {TopicKey::PIDLog, "Stamp,mode,errX,errY,errZ,pX,pY,pZ,iX,iY,iZ,dX,dY,dZ,outX,outY,outZ\n"},
      {TopicKey::ActuatorCommands, "Stamp,v1,v2,v3,v4,f1,f2,f3,f4,,,,\n"},
      {TopicKey::ActuatorFeedback, "Stamp,v1,v2,v3,v4,I1,I2,I3,I4,T1,T2,T3,T4,V1,V2,V3,V4\n"},
      {TopicKey::ImuData, "Stamp,gx,gy,gz,ax,ay,az,bG_x,bG_y,bG_z,b_A_x,b_A_y,b_A_z\n"},
      {TopicKey::GpsData, "Stamp,x,y,z,vx,vy,vz\n"},
      {TopicKey::MagnetometerData, "Stamp,m_x,m_y,m_z\n"},
      {TopicKey::BarometerData, "Stamp,pressure\n"},
      {TopicKey::MissionProgress, "Stamp,mission_status,id,x,y,z,yaw,assigned_time,reached_time,elapsed_time\n"},
      {TopicKey::BatteryStatus, "Stamp,Voltage,Current,soc,T,Power\n"},
      {TopicKey::MonitorStatus,
       "Stamp,batterySoc,gpsHealth,gpsLastUpdate,imuHealth,imuLastUpdate,magHealth,magLastUpdate,batteryHealth,"
       "batteryLastUpdate,actuator1Health,actuator1LastUpdate,actuator2Health,actuator2LastUpdate,actuator3Health,"
       "actuator3LastUpdate,actuator4Health,actuator4LastUpdate\n"},
      {TopicKey::FlightStatus, "Stamp,mode,status,,,,\n"},
      {TopicKey::SimCmd, "Stamp, EventType, Value,,\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(headerLine(recordingFile(c.key)), c.header) << toString(c.key);
  }
  // Waypoint has no recording file, and looking it up throws std::out_of_range.
  EXPECT_THROW(recordingFile(TopicKey::Waypoint), std::out_of_range);
}

// 1e-7 shows the two-digit exponent "e-07". 1234567 rounds to six significant digits, 1.23457e+06.
// The integer stamp -5 is written as is.
TEST(RecordingFormat, NumbersUseSixSignificantDigits) {
  std::ostringstream out;
  writeVec3(out, Eigen::Vector3d(0.2, 9.81, 1e-7));
  EXPECT_EQ(out.str(), "0.2,9.81,1e-07");
  msg::BarometerData baro;
  baro.stamp = -5;
  baro.pressure = 1234567.0;
  EXPECT_EQ(lineOf(baro), "-5,1.23457e+06");
  baro.pressure = -1.0;
  EXPECT_EQ(lineOf(baro), "-5,-1");
}

// The reference spelling from the C library. 64 characters is ample for any %g output at the
// default precision.
std::string printfG(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The default stamp is 0, which is why the expected lines below start with "0,".
std::string barometerLineOf(double pressure) {
  msg::BarometerData baro;
  baro.pressure = pressure;
  return lineOf(baro);
}

// The spellings a reader of the files meets at the edges.
TEST(RecordingFormat, EdgeValuesAreSpelledAsPrintfSpellsThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 1e-4 stays fixed while 1e-5 switches to scientific, since %g uses exponent form below 1e-4.
  // 999999.5 rounds up to seven digits, so it becomes 1e+06. 123456.5 is exact in binary and ties
  // to even, giving 123456. 99999.95 is stored just below the midpoint, so it gives 99999.9.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},           {-0.0, "-0"},          {nan, "nan"},           {-nan, "-nan"},
      {inf, "inf"},         {-inf, "-inf"},        {1e-5, "1e-05"},        {1e-4, "0.0001"},
      {0.00012345675, "0.000123457"},              {99999.95, "99999.9"},  {999999.4, "999999"},
      {999999.5, "1e+06"},  {123456.5, "123456"},  {100000.0, "100000"},   {1e6, "1e+06"},
      {9.9999995, "10"},    {9.999994, "9.99999"}, {-1.0, "-1"},           {5e-324, "4.94066e-324"},
      {1e100, "1e+100"},    {-1.5e-300, "-1.5e-300"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(barometerLineOf(value), std::string("0,") + text) << printfG(value);
    // Keeps the table itself honest: each expected text must also be what snprintf produces on
    // this platform.
    EXPECT_EQ(printfG(value), text) << "the table itself must hold what printf writes";
  }
}

// Any double, not only the examples: the file holds what printf's %g gives at precision 6.
// Besides random values, the places where a shortcut would go wrong: decimal halfway points
// between two six-digit values and the doubles next to them, powers of ten and their
// neighbours (where the notation and the exponent change), and subnormals.
TEST(RecordingFormat, NumbersMatchTheCConversionG) {
  // A fixed seed makes the random values, and any failure, repeatable.
  std::mt19937_64 rng(6102);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::uniform_int_distribution<std::uint64_t> sixDigits(100000, 999999);
  std::uniform_int_distribution<std::uint64_t> subnormalBits(1, (std::uint64_t{1} << 52) - 1);
  std::vector<double> values = {0.0, -0.0, 1e-5, 1e-4, 999999.5, 1e6, 123456.5, 0.0001234565, 5e-324,
                                std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // Random mantissas in (-10, 10) scaled by 10^-30 to 10^30 cover ordinary magnitudes with both
  // signs.
  for (int i = 0; i < 100000; ++i) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
  // Random bit patterns reach every exponent. NaN and infinities are skipped because the fixed
  // list already holds them.
  for (int i = 0; i < 100000; ++i) {
    double v = 0;
    const std::uint64_t b = bits(rng);
    std::memcpy(&v, &b, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  // Adds a value and its adjacent doubles toward zero and toward infinity, so rounding off by one
  // unit in the last place shows up.
  const auto withNeighbours = [&values](double v) {
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0));
    values.push_back(std::nextafter(v, std::numeric_limits<double>::infinity()));
  };
  for (int i = 0; i < 20000; ++i) {
    // The seventh digit is exactly 5, between two six-digit values. For example, 123456 with
    // exponent 0 gives 1.234565.
    const double halfway = (static_cast<double>(sixDigits(rng)) + 0.5) * std::pow(10.0, exponent(rng) - 5);
    withNeighbours(i % 2 == 0 ? halfway : -halfway);
  }
  // Exponents -323 to 308 span subnormals to near the double maximum. Times 9.999995 sits on the
  // midpoint between 9.99999 and 10 times the power, and 9.9999995 lies above it, where the
  // exponent changes. 0.99999949999999 lies just below the midpoint under the power itself.
  for (int e = -323; e <= 308; ++e) {
    const double power = std::pow(10.0, e);
    withNeighbours(power);
    withNeighbours(power * 0.99999949999999);
    withNeighbours(power * 9.9999995);
    withNeighbours(power * 9.999995);
  }
  // With a zero exponent field and a nonzero mantissa these are subnormals. Odd i sets the sign
  // bit, so both signs are covered.
  for (int i = 0; i < 5000; ++i) {
    double v = 0;
    const std::uint64_t b = subnormalBits(rng) | (i % 2 == 0 ? 0 : std::uint64_t{1} << 63);
    std::memcpy(&v, &b, sizeof v);
    values.push_back(v);
  }
  // ASSERT stops at the first mismatch instead of flooding the log from hundreds of thousands of
  // values. Hexfloat prints the exact failing double.
  for (double v : values) {
    ASSERT_EQ(barometerLineOf(v), "0," + printfG(v)) << std::hexfloat << v;
  }
}

TEST(RecordingFormat, EveryRecordWritesItsFieldCount) {
  msg::GpsData gps;
  msg::MissionProgress progress;
  progress.waypoints.emplace_back();
  LineBuffer waypoint;
  // A waypoint line needs the mission plus one of its waypoint records.
  appendLine(waypoint, progress, progress.waypoints.front());
  msg::SimulationCommand command;
  command.command = msg::SensorCmd{msg::EnableOrDisableSensor{msg::SensorID::Gps, false}};

  struct Case {
    const char* file;
    std::string line;
    std::size_t fields;
  };
  const Case cases[] = {
      {"state", lineOf(msg::DroneState{}), 17},
      {"estimate", lineOf(msg::StateEstimate{}), 20},
      {"setpoint", lineOf(msg::Setpoint{}), 11},
      {"trajectory_target", lineOf(msg::TrajectoryTarget{}), 6},
      {"control", lineOf(msg::ControlCommands{}), 5},
      {"pid", lineOf(msg::PIDLog{}), 17},
      {"mixer", lineOf(msg::ActuatorCommands{}), 9},
      {"actuator", lineOf(msg::ActuatorFeedback{}), 21},
      {"imu", lineOf(msg::ImuData{}), 13},
      {"gps", lineOf(gps), 7},
      {"magnetometer", lineOf(msg::MagnetometerData{}), 4},
      {"barometer", lineOf(msg::BarometerData{}), 2},
      {"battery", lineOf(msg::BatteryData{}), 6},
      {"monitor", lineOf(msg::MonitorStatus{}), 18},
      {"flight_status", lineOf(msg::FlightStatus{}), 3},
      {"waypoint", fmt::to_string(waypoint), 19},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.line).size(), c.fields) << c.file << ": " << c.line;
    // Numeric files contain no spaces at all. The event line checked next is the one written with
    // ", " separators.
    EXPECT_EQ(c.line.find(' '), std::string::npos) << c.file;
  }
  // Six fields: stamp, a second 0, then the command spelled as words.
  EXPECT_EQ(lineOf(command), "0, 0, sensor, toggle, gps, false");
}

TEST(RecordingFormat, FieldOrderFollowsTheFileNotTheRecord) {
  msg::DroneState state;
  state.stamp = 42;
  // Eigen's constructor takes w first, and the file keeps w, x, y, z order in fields 10 to 13.
  state.orientation = Eigen::Quaterniond(0.5, 0.1, 0.2, 0.3);  // w, x, y, z
  auto f = split(lineOf(state));
  EXPECT_EQ(f[0], "42");
  EXPECT_EQ((std::vector<std::string>{f[10], f[11], f[12], f[13]}),
            (std::vector<std::string>{"0.5", "0.1", "0.2", "0.3"}));

  msg::ImuData imu;
  imu.accel = Eigen::Vector3d(1, 2, 3);
  imu.gyro = Eigen::Vector3d(4, 5, 6);
  f = split(lineOf(imu));
  EXPECT_EQ(f[1], "4") << "angular rate comes first";
  EXPECT_EQ(f[4], "1");

  msg::PIDLog pid;
  pid.loop = msg::PIDLoop::Att;
  pid.iTerm = Eigen::Vector3d(7, 8, 9);
  f = split(lineOf(pid));
  // The loop is written as a lowercase name, not a number, and iTerm starts at field 8, after the
  // error and P terms.
  EXPECT_EQ(f[1], "att");
  EXPECT_EQ(f[8], "7");

  msg::ActuatorFeedback feedback;
  feedback.failed = {false, true, false, true};
  f = split(lineOf(feedback));
  // Failure flags are written as 0 and 1 in the last four fields, 17 to 20.
  EXPECT_EQ((std::vector<std::string>{f[17], f[18], f[19], f[20]}),
            (std::vector<std::string>{"0", "1", "0", "1"}));
}

TEST(RecordingFormat, GpsWithoutVelocityWritesZeros) {
  msg::GpsData gps;
  gps.position = Eigen::Vector3d(1, 2, 3);
  // Velocity is written only when the pointer is set; until then the three velocity fields are 0.
  gps.hasVelocity = true;  // the flag alone does not count
  EXPECT_EQ(lineOf(gps), "0,1,2,3,0,0,0");
  gps.velocity = std::make_unique<Eigen::Vector3d>(4, 5, 6);
  EXPECT_EQ(lineOf(gps), "0,1,2,3,4,5,6");
}

TEST(RecordingFormat, MonitorSkipsTheBarometerItem) {
  msg::MonitorStatus monitor;
  // Every item gets the same -1000000, so only the barometer's 777 can reveal whether it is
  // written.
  for (auto& item : monitor.items) item.lastUpdate = -1000000;
  monitor[msg::Subsystem::Barometer].lastUpdate = 777;
  monitor[msg::Subsystem::Battery].health = msg::Health::Failed;
  monitor.batterySoc = 55.5;
  const std::string line = lineOf(monitor);
  EXPECT_EQ(line.find("777"), std::string::npos);
  const auto f = split(line);
  // Per the header, field 1 is batterySoc, 3 is gpsLastUpdate and 8 is batteryHealth.
  EXPECT_EQ(f[1], "55.5");
  EXPECT_EQ(f[3], "-1000000");
  EXPECT_EQ(f[8], "failed");
}

TEST(RecordingFormat, WaypointLineRendersEmptyOptionalsAsMinusOne) {
  msg::MissionProgress progress;
  progress.stamp = 1500000;
  progress.status = msg::MissionStatus::InProgress;
  msg::WaypointProgress w;
  w.waypoint.id = 2;
  w.waypoint.position = Eigen::Vector3d(1, -2, -3);
  w.waypoint.acceptance_radius = 0.2;
  w.status = msg::WaypointStatus::Active;
  w.time_assigned = 1.5;
  w.try_count = 3;
  LineBuffer out;
  appendLine(out, progress, w);
  // Unset optionals appear as -1, while the set time_assigned 1.5 and try_count 3 appear as
  // values. Statuses are spelled as words, "in progress" and "active".
  EXPECT_EQ(fmt::to_string(out), "1500000,in progress,2,1,-2,-3,0,0.2,0,1.1,-1,active,1.5,-1,-1,-1,-1,3,-1");
}

// One step of a change-filter sequence: the message and whether a line is written.
struct FilterStep {
  const char* what;
  msg::MissionProgress progress;
  // True when admit returns a non-null record, that is, when a line is written.
  bool writes;
};

// Builds a one-waypoint mission. The default index 0 makes that waypoint active, and index 1
// points past it.
msg::MissionProgress missionWith(msg::WaypointProgress active, msg::MissionStatus status, std::uint64_t index = 0) {
  msg::MissionProgress progress;
  progress.waypoints.push_back(std::move(active));
  progress.status = status;
  progress.activeIndex = index;
  return progress;
}

// Steps run in order on one filter, so each result depends on what earlier steps admitted. "Same
// again" writes nothing because the step before already stored that record. The starting record
// writes nothing as it matches what the filter begins with. An id change alone is ignored. An
// index past the end or an empty mission writes nothing.
TEST(WaypointChangeFilter, WritesOnlyChangesOfTheActiveRecordOrStatus) {
  using S = msg::MissionStatus;
  msg::WaypointProgress start = WaypointChangeFilter::startingRecord();
  msg::WaypointProgress first;
  first.waypoint.position = Eigen::Vector3d(5, 0, -2);
  first.waypoint.acceptance_radius = 0.2;
  first.status = msg::WaypointStatus::Active;
  msg::WaypointProgress renumbered = first;
  renumbered.waypoint.id = 9;
  msg::WaypointProgress reached = first;
  reached.status = msg::WaypointStatus::Reached;

  std::vector<FilterStep> steps;
  steps.push_back({"starting record, uninitialized", missionWith(start, S::Uninitialized), false});
  steps.push_back({"first active record", missionWith(first, S::InProgress), true});
  steps.push_back({"same again", missionWith(first, S::InProgress), false});
  steps.push_back({"id changed only", missionWith(renumbered, S::InProgress), false});
  steps.push_back({"mission status changed only", missionWith(first, S::Completed), true});
  steps.push_back({"record status changed", missionWith(reached, S::Completed), true});
  steps.push_back({"index past the last record", missionWith(first, S::Failed, 1), false});
  steps.push_back({"empty mission", msg::MissionProgress{}, false});

  WaypointChangeFilter filter;
  for (const auto& step : steps) {
    // The filter is fed in sequence, so a failure here can come from a wrong result at an earlier
    // step.
    EXPECT_EQ(filter.admit(step.progress) != nullptr, step.writes) << step.what;
  }
}

}  // namespace
}  // namespace aerovant::sim
