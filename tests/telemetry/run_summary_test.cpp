#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/json_file.hpp"
#include "core/log_capture.hpp"
#include "telemetry/run_summary.hpp"

namespace aerovant {
namespace {

nlohmann::json fullReport() {
  return {{"BatteryManager", {{"module", "BatteryManager"}}},
          {"FlightManager", {{"module", "FlightManager"}, {"status", "completed"}}},
          {"MonitorSystem", {{"module", "MonitorSystem"}}}};
}

TEST(RunSummaryContent, UserStopWithAllReports) {
  const RunSummary s = buildRunSummary(fullReport(), SimulationEndStatus::UserTerminated, 12500000, std::nullopt,
                                       "2025-01-31_14-05-09", true);
  const nlohmann::json& md = s.document["metadata"];
  EXPECT_EQ(md["runtime_us"], 12500000);
  EXPECT_EQ(md["timestamp"], "2025-01-31_14-05-09");
  EXPECT_EQ(md["replay_available"], true);
  EXPECT_EQ(md["results_available"], true);
  EXPECT_EQ(md["end_status"], "user_terminated");
  EXPECT_TRUE(md["milestone_trigger"].is_null());
  EXPECT_EQ(md.size(), 6U);
  EXPECT_EQ(s.document["FlightManager"]["status"], "completed");
  EXPECT_TRUE(s.complete);
  EXPECT_TRUE(s.replay_available);
  EXPECT_TRUE(s.results_available);
  EXPECT_EQ(s.runtime_us, 12500000);
  EXPECT_EQ(s.end_status, SimulationEndStatus::UserTerminated);
}

TEST(RunSummaryContent, RuleEndedRunNamesItsMilestone) {
  const RunSummary s = buildRunSummary(fullReport(), SimulationEndStatus::InternalTerminated, 40000000,
                                       msg::FlightMilestone::LandReached, "2025-01-31_14-05-09", true);
  EXPECT_EQ(s.document["metadata"]["end_status"], "internal_terminated");
  EXPECT_EQ(s.document["metadata"]["milestone_trigger"], "Land Reached");
  ASSERT_TRUE(s.milestone_trigger.has_value());
  EXPECT_EQ(*s.milestone_trigger, msg::FlightMilestone::LandReached);
}

TEST(RunSummaryContent, MissingReportGivesIncompleteSummaryWithMetadataOnly) {
  const RunSummary s =
      buildRunSummary(nlohmann::json(), SimulationEndStatus::Unknown, 0, std::nullopt, "2025-01-31_14-05-09", true);
  ASSERT_TRUE(s.document.is_object());
  EXPECT_EQ(s.document.size(), 1U);
  EXPECT_EQ(s.document["metadata"]["replay_available"], false);
  EXPECT_EQ(s.document["metadata"]["results_available"], false);
  EXPECT_EQ(s.document["metadata"]["end_status"], "unknown");
  EXPECT_FALSE(s.complete);
}

TEST(RunSummaryContent, ReportWithoutFlightManagerIsIncomplete) {
  nlohmann::json report = fullReport();
  report.erase("FlightManager");
  const RunSummary s = buildRunSummary(report, SimulationEndStatus::AbortedExternally, 5, std::nullopt, "t", true);
  EXPECT_FALSE(s.replay_available);
  EXPECT_TRUE(s.document.contains("BatteryManager"));
  EXPECT_EQ(s.document["metadata"]["end_status"], "aborted_externally");
}

// A replay reads the recorded files: a run whose files were cut short cannot be replayed,
// while the node reports that make its results are all there.
TEST(RunSummaryContent, IncompleteRecordingsMakeTheRunUnavailableForReplay) {
  struct Case {
    const char* name;
    bool reportComplete;
    bool recordingsComplete;
    bool replay;
    bool results;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"all there", true, true, true, true, 0},
      {"recordings cut short", true, false, false, true, 1},
      {"no flight manager report", false, true, false, false, 1},
      {"neither", false, false, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json report = fullReport();
    if (!c.reportComplete) report.erase("FlightManager");
    testing::LogCapture capture(spdlog::level::warn);
    const RunSummary s = buildRunSummary(report, SimulationEndStatus::InternalTerminated, 7000000,
                                         msg::FlightMilestone::HomeReached, "t", c.recordingsComplete);
    const nlohmann::json& md = s.document["metadata"];
    EXPECT_EQ(md["replay_available"], c.replay);
    EXPECT_EQ(md["results_available"], c.results);
    EXPECT_EQ(s.replay_available, c.replay);
    EXPECT_EQ(s.results_available, c.results);
    EXPECT_EQ(s.complete, c.reportComplete);
    EXPECT_EQ(md.size(), 6U) << "no member beyond the six of the metadata object";
    EXPECT_EQ(md["end_status"], "internal_terminated");
    EXPECT_EQ(capture.lines().size(), c.warnings);
    EXPECT_EQ(capture.count("warning|[Summary] Recording files incomplete — the run is marked as not available "
                            "for replay."),
              c.recordingsComplete ? 0U : 1U);
  }
}

TEST(RunSummaryContent, OutOfRangeValuesUseTheirFallbackTexts) {
  const RunSummary s = buildRunSummary(fullReport(), static_cast<SimulationEndStatus>(9), 1,
                                       static_cast<msg::FlightMilestone>(7), "t", true);
  EXPECT_EQ(s.document["metadata"]["end_status"], "aborted_externally");
  EXPECT_EQ(s.document["metadata"]["milestone_trigger"], "");
}

TEST(RunSummaryContent, FileTextListsMetadataKeysInOrderAfterTheNodes) {
  const RunSummary s = buildRunSummary(fullReport(), SimulationEndStatus::UserTerminated, 1, std::nullopt, "t", true);
  const std::string text = dumpJsonText(s.document);
  const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
  EXPECT_LT(at("MonitorSystem"), at("metadata"));
  EXPECT_LT(at("end_status"), at("milestone_trigger"));
  EXPECT_LT(at("milestone_trigger"), at("replay_available"));
  EXPECT_LT(at("replay_available"), at("results_available"));
  EXPECT_LT(at("results_available"), at("runtime_us"));
  EXPECT_LT(at("runtime_us"), at("timestamp"));
}

}  // namespace
}  // namespace aerovant
