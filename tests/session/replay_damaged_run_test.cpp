#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "core/log_capture.hpp"
#include "msg/simulation_command.hpp"
#include "session/flown_run.hpp"
#include "session/replay_load_wait.hpp"
#include "session/replay_loader.hpp"
#include "session/replay_session.hpp"
#include "session/session_test_support.hpp"

namespace aerovant::session::damaged {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::FlownRun;
using testing::LogCapture;

using testing::waitWhileLoading;
constexpr const char* kLoadedLine = testing::kReplayLoadedLine;

// Lines of the log that hold every one of the words.
std::vector<std::string> linesWith(const LogCapture& log, std::initializer_list<std::string> words) {
  std::vector<std::string> found;
  for (const std::string& line : log.lines()) {
    bool all = true;
    for (const std::string& word : words) all = all && line.find(word) != std::string::npos;
    if (all) found.push_back(line);
  }
  return found;
}

double seconds(std::int64_t us) { return static_cast<double>(us) * 1e-6; }

// A state.csv line as the replay holds it: position east, north, up; orientation x, y, z, w.
struct StateLine {
  std::int64_t stampUs;
  Vec3f position;
  Quat4f orientation;
};

StateLine stateLine(const std::string& line) {
  const auto f = e2e::splitFields(line);
  const auto v = [&](std::size_t i) { return static_cast<float>(e2e::number(f.at(i))); };
  return StateLine{std::stoll(f.at(0)), {v(2), v(1), -v(3)}, {v(11), v(12), v(13), v(10)}};
}

void expectHolds(const Vec3f& position, const Quat4f& orientation, const StateLine& line, const std::string& where) {
  for (std::size_t c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(position[c], line.position[c]) << where << " axis " << c;
  for (std::size_t c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(orientation[c], line.orientation[c]) << where << " term " << c;
}

// A run whose state.csv a crash cut mid-line halfway through: from the cut on the replay holds
// the last whole line (the drone where it was, not on the pad with a zero attitude), and the log
// names the file and where it ends.
TEST(ReplayOfADamagedRun, StateCutMidLineHoldsItsLastLineAndSaysWhereItEnds) {
  FlownRun flown;
  const std::int64_t runtimeUs = flown.run.summary->runtime_us;
  const StateLine last = stateLine(testing::cutMidLine(flown.file("state.csv"), runtimeUs / 2));
  ASSERT_GT(last.position[2], 0.05f);  // in the air
  LogCapture log(spdlog::level::warn);
  ReplayLoader loader(std::chrono::milliseconds(0));
  ASSERT_TRUE(loader.loadReplay(flown.run, 0));
  ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Loaded) << loader.getError().value_or("");

  const std::string endsAt = fmt::format("{:.2f} s", seconds(last.stampUs));
  EXPECT_EQ(linesWith(log, {"state.csv", endsAt}).size(), 1u) << "no warning names state.csv and " << endsAt;
  // Only the cut file is short.
  EXPECT_TRUE(linesWith(log, {"estimate.csv"}).empty());

  auto data = loader.takeReplayData();
  const auto config = loader.takeConfiguration();
  const TelemetryHistory& h = data->history;  // read before the session takes the data
  std::uint64_t after = 0;
  for (std::uint64_t i = 0; i < h.capacity; ++i) {
    if (static_cast<double>(i) * 20000.0 <= static_cast<double>(last.stampUs)) continue;
    ++after;
    const bool failedBefore = HasFailure();
    expectHolds({h.truePosition[0].slot(i), h.truePosition[1].slot(i), h.truePosition[2].slot(i)},
                h.trueOrientation.slot(i), last, fmt::format("slot {}", i));
    if (HasFailure() && !failedBefore) break;  // the first slot that does not hold it is enough
  }
  EXPECT_GT(after, 10u);

  // What the window draws at the end of the run.
  sessiontest::Workspace workspace;
  sessiontest::FakeHost host;
  sessiontest::FakeMeasurer measurer;
  host.measurer = &measurer;
  ReplaySession replay(workspace.context, std::move(data), host, config.get());
  replay.seek(replay.getEndTime());
  expectHolds(replay.getSnapshot().truePosition, replay.getSnapshot().trueOrientation, last, "the end");
  expectHolds(replay.getFinalSnapshot().truePosition, replay.getFinalSnapshot().trueOrientation, last, "results");
}

// Recordings with nothing to replay are refused, naming the file; a switched-off sensor's silence
// is not damage.
TEST(ReplayOfADamagedRun, RecordingsWithoutAUsableLineAreRefusedUnlessTheirSensorWasOff) {
  FlownRun flown;
  const fs::path original = flown.run.path;
  const std::int64_t runtimeUs = flown.run.summary->runtime_us;
  struct Case {
    const char* what;
    std::function<void(const fs::path& folder)> damage;
    const char* refusal;  // null: loads, and the log names no file as short
  };
  const Case cases[] = {
      {"200 kB of random bytes as state.csv",
       [](const fs::path& f) { testing::fillWithRandomBytes(f / "state.csv", 200 * 1024, 28); },
       "Error while loading state.csv: "},
      {"a header-only state.csv", [](const fs::path& f) { testing::keepHeaderOnly(f / "state.csv"); },
       "Error while loading state.csv: "},
      {"a header-only battery.csv", [](const fs::path& f) { testing::keepHeaderOnly(f / "battery.csv"); },
       "Error while loading battery.csv: "},
      {"a folder in place of estimate.csv",
       [](const fs::path& f) {
         fs::remove(f / "estimate.csv");
         fs::create_directory(f / "estimate.csv");
       },
       "Error while loading estimate.csv: "},
      {"GPS off for the whole run",
       [](const fs::path& f) {
         auto config = e2e::readJsonFile(f / "config_used.json");
         config["sensors"]["gps"]["enabled"] = false;
         e2e::writeFile(f / "config_used.json", config.dump(4));
         testing::keepHeaderOnly(f / "gps.csv");
       },
       nullptr},
      {"GPS switched off halfway",
       [runtimeUs](const fs::path& f) {
         msg::SimulationCommand off;
         off.stamp = runtimeUs / 2;
         off.command = msg::SensorCmd{msg::EnableOrDisableSensor{msg::SensorID::Gps, false}};
         e2e::writeFile(f / "events.csv", std::string(msg::kEventLogHeader) + "\n" + msg::toEventLogLine(off) + "\n");
         std::string kept = e2e::splitLines(e2e::readFile(f / "gps.csv")).at(0) + "\n";
         for (const std::string& line : testing::dataLines(f / "gps.csv")) {
           if (std::stoll(line) <= off.stamp) kept += line + "\n";
         }
         e2e::writeFile(f / "gps.csv", kept);
       },
       nullptr},
  };
  int copy = 0;
  for (const Case& c : cases) {
    RunMetadata run = flown.run;
    run.path = original.parent_path() / fmt::format("damaged_{}", copy++);
    fs::copy(original, run.path, fs::copy_options::recursive);
    c.damage(run.path);
    LogCapture log(spdlog::level::warn);
    ReplayLoader loader(std::chrono::milliseconds(0));
    ASSERT_TRUE(loader.loadReplay(run, 0)) << c.what;
    const ReplayLoadStatus status = waitWhileLoading(loader);
    if (c.refusal != nullptr) {
      EXPECT_EQ(status, ReplayLoadStatus::Failed) << c.what;
      EXPECT_EQ(loader.getError().value_or("").rfind(c.refusal, 0), 0u)
          << c.what << ": " << loader.getError().value_or("no error");
    } else {
      EXPECT_EQ(status, ReplayLoadStatus::Loaded) << c.what << ": " << loader.getError().value_or("");
      for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(".csv"), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(line.find("Expected to parse"), std::string::npos) << c.what << ": " << line;
      }
    }
  }
}

// The window closed during "Loading replay data..." of a run of any size (a 977 s run records
// about 400 MB): the loader stops within a block of the file it is reading instead of reading on.
TEST(ReplayOfADamagedRun, DestroyedWhileLoadingAnEndlessRecordingStopsAtOnce) {
  FlownRun flown;
  RunMetadata run = flown.run;
  run.summary->runtime_us = 977'000'000;
  // Lines 1 µs apart up to 977 s: far more than any loader reads before it is cancelled.
  testing::EndlessRecording endless(flown.file("state.csv"), std::chrono::seconds(10));

  LogCapture log(spdlog::level::info);
  std::optional<ReplayLoader> loader;
  loader.emplace();
  ASSERT_TRUE(loader->loadReplay(run, 0));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (endless.bytesWritten() < 20'000'000u && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(loader->getStatus(), ReplayLoadStatus::Loading);
  const auto closing = Clock::now();
  loader.reset();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - closing).count(), 1.0);
  EXPECT_FALSE(log.has(kLoadedLine));
  EXPECT_EQ(linesWith(log, {"cancelled"}).size(), 1u);
}

}  // namespace
}  // namespace aerovant::session::damaged
