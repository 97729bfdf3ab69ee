/*
 * Records one second of drone state, barometer and flight status at 50 Hz, plus three mission
 * updates and one simulation command, through StateLogger. It then reads every file in
 * kRecordingFiles back into one ReplayData with StateReader. The checks cover the resampled
 * histories, the last mission progress, the command list and the warnings logged. The logger and
 * publishers live in an inner block that closes before any file is read.
 */
#include <gtest/gtest.h>

#include "core/log_capture.hpp"
#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
#include "core/temp_root.hpp"
#include "recording/state_logger.hpp"
#include "recording/state_reader.hpp"

namespace aerovant::sim {
namespace {

// Minimal Main node whose only use is as the owner passed to each Publisher below.
struct Source : Node {
  explicit Source(RuntimeContext& context) : Node(context, NodeType::Main) {}
};

// A short run recorded by the logger and read back file by file as the replay loader does.
TEST(RecordedRun, EveryFileOfALoggedRunReadsBack) {
  testing::TempRoot root;
  RuntimeContext context{root.path()};
  const auto run = root.path() / "run";
  std::filesystem::create_directories(run);
  Source source(context);
  {
    StateLogger logger(context, run);
    Publisher<msg::DroneState> states(context, &source, TopicKey::DroneState);
    Publisher<msg::BarometerData> baro(context, &source, TopicKey::BarometerData);
    Publisher<msg::FlightStatus> flight(context, &source, TopicKey::FlightStatus);
    Publisher<msg::MissionProgress> mission(context, &source, TopicKey::MissionProgress);
    Publisher<msg::SimulationCommand> commands(context, &source, TopicKey::SimCmd);
    // Samples 0 through 50 give 51 stamps, 0 to 1000000 in steps of 20000, one per replay slot
    // read back below.
    for (int i = 0; i <= 50; ++i) {  // 1 s at 50 Hz
      msg::DroneState s;
      s.stamp = i * 20000;
      // The checks below expect x back in truePosition[1] and this z of -2 as +2 in
      // truePosition[2], so the reader reorders and negates.
      s.position = {static_cast<double>(i), 0, -2};
      states.publish(Message<msg::DroneState>(s));
      // Pressure falls by 1 per sample, 101325 at slot 0 down to 101275 at slot 50, so each slot's
      // value identifies its sample.
      baro.publish(Message<msg::BarometerData>(msg::BarometerData{101325.0 - i, i * 20000}));
      msg::FlightStatus f;
      f.stamp = i * 20000;
      // Mode switches at sample 25, so a resampling that shifts slots by one would fail the
      // per-slot check below.
      f.mode = i < 25 ? msg::FlightMode::Loiter : msg::FlightMode::WaypointFollow;
      f.status = msg::SystemStatus::Active;
      flight.publish(Message<msg::FlightStatus>(f));
    }
    msg::MissionProgress progress;
    progress.status = msg::MissionStatus::InProgress;
    progress.waypoints.resize(2);
    progress.waypoints[0].waypoint.position = {5, 0, -2};
    progress.waypoints[0].waypoint.id = 1;
    progress.waypoints[0].status = msg::WaypointStatus::Active;
    progress.waypoints[0].time_assigned = 0.5;
    progress.waypoints[1].waypoint.position = {10, 0, -2};
    progress.waypoints[1].waypoint.id = 2;
    // Three successive updates of the same mission. Only the final state is expected in
    // data.missionProgress: waypoint 0 Reached at 0.75, waypoint 1 assigned at 0.75.
    mission.publish(Message<msg::MissionProgress>(progress));
    progress.waypoints[0].status = msg::WaypointStatus::Reached;
    progress.waypoints[0].time_reached = 0.75;
    mission.publish(Message<msg::MissionProgress>(progress));
    progress.activeIndex = 1;
    progress.waypoints[1].status = msg::WaypointStatus::Active;
    progress.waypoints[1].time_assigned = 0.75;
    mission.publish(Message<msg::MissionProgress>(progress));
    msg::SimulationCommand cmd;
    // Stamp 500000 is halfway through the run, and it must come back unchanged in data.commands.
    cmd.stamp = 500000;
    cmd.command = msg::SensorCmd{msg::EnableOrDisableSensor{msg::SensorID::Gps, false}};
    commands.publish(Message<msg::SimulationCommand>(cmd));
  }

  // Span, slot count and rate match the recording above: last stamp 1000000, 51 slots, 50.
  session::ReplayData data(1000000, 51, true, 50.0f);
  // Captures warnings and above so the final loop can count exactly what the reader logged.
  testing::LogCapture log(spdlog::level::warn);
  for (const RecordingFile& row : kRecordingFiles) {
    // Mission progress and commands are events kept as recorded. Every other file is resampled
    // onto the 51 slots.
    const bool resample = row.key != TopicKey::MissionProgress && row.key != TopicKey::SimCmd;
    // Files that no publisher wrote are read too. The assertion shows the reader still succeeds
    // for them and only warns.
    const auto r = StateReader::readTopicFile(row.key, (run / row.fileName).string(), 51, data, 50, resample);
    ASSERT_TRUE(r) << row.fileName << ": " << r.error();
  }
  const auto& h = data.history;
  for (int i = 0; i <= 50; ++i) {
    EXPECT_FLOAT_EQ(h.truePosition[1].slot(i), static_cast<float>(i)) << i;
    EXPECT_FLOAT_EQ(h.truePosition[2].slot(i), 2.0f) << i;
    EXPECT_FLOAT_EQ(h.pressure.slot(i), static_cast<float>(101325 - i)) << i;
    EXPECT_EQ(h.flightMode.slot(i), static_cast<std::uint8_t>(i < 25 ? msg::FlightMode::Loiter
                                                                     : msg::FlightMode::WaypointFollow));
  }
  ASSERT_EQ(data.missionProgress.waypoints.size(), 2u);
  EXPECT_EQ(data.missionProgress.waypoints[0].status, msg::WaypointStatus::Reached);
  EXPECT_EQ(data.missionProgress.waypoints[0].time_reached, 0.75);
  EXPECT_EQ(data.missionProgress.waypoints[1].time_assigned, 0.75);
  ASSERT_EQ(data.commands.size(), 1u);
  EXPECT_EQ(data.commands[0].stamp, 500000);
  // Topics that never published warn once each, for slot 0, and nothing else is logged.
  std::size_t warnings = 0;
  // Every captured line must be the same slot-0 warning; any other text fails here.
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line, "warning|No valid data available for replay slot 0");
    ++warnings;
  }
  // 17 files minus the 2 event files leaves 15 resampled ones. Minus the 3 that were recorded,
  // that leaves 12, one warning each.
  EXPECT_EQ(warnings, 12u);  // 14 resampled telemetry files + trajectory target, 3 of them recorded
}

}  // namespace
}  // namespace aerovant::sim
