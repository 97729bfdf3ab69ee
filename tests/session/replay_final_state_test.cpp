#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "app/e2e_support.hpp"
#include "recorded_run.hpp"
#include "session/replay_load_wait.hpp"
#include "session/replay_loader.hpp"
#include "session/replay_plan.hpp"
#include "session/replay_session.hpp"
#include "session_test_support.hpp"

namespace aerovant::session {
namespace {

using sessiontest::FakeHost;
using sessiontest::FakeMeasurer;
using sessiontest::Workspace;

std::unique_ptr<ReplayData> loadReplay(const RunMetadata& run) {
  ReplayLoader loader(std::chrono::milliseconds(0));
  if (!loader.loadReplay(run, 0)) return nullptr;
  if (testing::waitWhileLoading(loader) != ReplayLoadStatus::Loaded) return nullptr;
  return loader.takeReplayData();
}

// The end of a replay is the run's last recorded state, whatever the duration: float(duration) ×
// rate in single precision can round up to the slot count (which wrapped to the run's first
// sample) or fall a slot short of the last one.
TEST(ReplayFinalState, EndOfEveryRunIsItsLastRecordedState) {
  struct Case {
    std::int64_t runtimeUs;
    std::int64_t stepUs;  // between the recorded lines
    const char* why;
  };
  const Case cases[] = {
      {38890000, 10000, "a run whose end maps to its last slot"},
      {40020000, 10000, "60000 ticks of 667 us: the product rounds up to the slot count"},
      {44019999, 10000, "65997 ticks of 667 us: likewise"},
      // Lines closer than the slots, so that the last slot and the one before differ.
      {2049400000, 20000, "48.8 Hz: the product falls one slot short of the last"},
      {3000000000, 500000, "the 3000 s run: 100000 slots, the product 100000"},
      {2000300000, 500000, "49.99 Hz over 2000.3 s: rounds up to the slot count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.runtimeUs << " us: " << c.why);
    Workspace workspace;
    testing::RecordedRunOptions options;
    options.seconds = static_cast<double>(c.runtimeUs) * 1e-6;
    options.stepUs = c.stepUs;
    const RunMetadata run = testing::recordRun(workspace.context.runsPath, "run", options);
    ASSERT_EQ(run.summary->runtime_us, c.runtimeUs);
    const auto plan = planReplay(c.runtimeUs);
    ASSERT_TRUE(plan);
    const std::uint64_t slots = plan.value().slotCount;

    std::unique_ptr<ReplayData> data = loadReplay(run);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->history.capacity, slots);
    FakeHost host;
    FakeMeasurer measurer;
    host.measurer = &measurer;
    ReplaySession session(workspace.context, std::move(data), host, &workspace.context.config);
    const TelemetryHistory& h = session.getHistory();

    // What the recordings hold last, and the recorded line of the last slot (i / rate s).
    const auto states = e2e::dataRows(run.path / "state.csv");
    const auto batteries = e2e::dataRows(run.path / "battery.csv");
    ASSERT_FALSE(states.empty());
    const double lastNorth = e2e::number(states.back()[1]);
    const double lastVoltage = e2e::number(batteries.back()[1]);
    // The last slot lies within one slot period of the end; the recorded north is t and the voltage 12 - t.
    const double within = 1.0 / static_cast<double>(plan.value().rateHz) + static_cast<double>(c.stepUs) * 1e-6;

    const auto expectLastState = [&](const TelemetrySnapshot& s, const char* what) {
      SCOPED_TRACE(what);
      EXPECT_EQ(s.truePosition[1], h.truePosition[1].slot(slots - 1));
      EXPECT_EQ(s.truePosition[0], h.truePosition[0].slot(slots - 1));
      EXPECT_NEAR(s.truePosition[1], lastNorth, within + 1e-3);
      EXPECT_NEAR(s.battery.voltage, lastVoltage, within + 1e-3);
    };
    expectLastState(session.getFinalSnapshot(), "final snapshot");

    // Played to its end, the last frame shows the same.
    session.start();
    host.frameDelta = static_cast<float>(options.seconds) + 1.0f;
    session.update();
    ASSERT_EQ(session.getCurrentTime(), session.getEndTime());
    expectLastState(session.getSnapshot(), "last frame of playback");
  }
}

}  // namespace
}  // namespace aerovant::session
