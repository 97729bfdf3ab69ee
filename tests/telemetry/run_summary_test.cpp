/*
 * Checks makeRunSummary, which builds a RunSummary from a RunEnd. The RunEnd holds the node
 * reports, the end status, the final simulated time in microseconds, an optional milestone,
 * whether the recordings are complete and whether the vehicle state stayed finite. The summary
 * document holds the node reports plus a six-member metadata object, and the RunSummary mirrors
 * those values as typed fields. A FlightManager report makes the summary complete; replay also
 * needs complete recordings, results also need a finite state, and each failed condition logs one
 * warning. The written text from dumpJsonText is checked against recorded files, and
 * writeRunSummary followed by readRunSummaryFile must give back the same summary.
 */
#include "telemetry/run_summary.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>

#include "config/json_file.hpp"
#include "config/workspace_catalogue.hpp"
#include "core/log_capture.hpp"

namespace aerovant {
namespace {

// Node reports keyed by node type name, the shape collectReport builds.
nlohmann::json fullReport() {
  return {{"BatteryManager", {{"module", "BatteryManager"}}},
          {"FlightManager", {{"module", "FlightManager"}, {"status", "completed"}}},
          {"MonitorSystem", {{"module", "MonitorSystem"}}}};
}

TEST(RunSummaryContent, UserStopWithAllReports) {
  // RunEnd takes the reports, end status, runtime in microseconds, milestone and recordings flag
  // in that order; the second argument fixes the timestamp text.
  const RunSummary s = makeRunSummary(
      RunEnd{fullReport(), SimulationEndStatus::UserTerminated, 12500000, std::nullopt, true}, "2025-01-31_14-05-09");
  const nlohmann::json& md = s.document["metadata"];
  EXPECT_EQ(md["runtime_us"], 12500000);
  EXPECT_EQ(md["timestamp"], "2025-01-31_14-05-09");
  EXPECT_EQ(md["replay_available"], true);
  EXPECT_EQ(md["results_available"], true);
  EXPECT_EQ(md["end_status"], "user_terminated");
  EXPECT_TRUE(md["milestone_trigger"].is_null());
  // The six are end_status, milestone_trigger, replay_available, results_available, runtime_us and
  // timestamp; a missing milestone is a null member, not an absent one.
  EXPECT_EQ(md.size(), 6U);
  EXPECT_EQ(s.document["FlightManager"]["status"], "completed");
  EXPECT_TRUE(s.complete);
  EXPECT_TRUE(s.replay_available);
  EXPECT_TRUE(s.results_available);
  EXPECT_EQ(s.runtime_us, 12500000);
  EXPECT_EQ(s.end_status, SimulationEndStatus::UserTerminated);
}

TEST(RunSummaryContent, RuleEndedRunNamesItsMilestone) {
  const RunSummary s = makeRunSummary(
      RunEnd{fullReport(), SimulationEndStatus::InternalTerminated, 40000000, msg::FlightMilestone::LandReached, true},
      "2025-01-31_14-05-09");
  EXPECT_EQ(s.document["metadata"]["end_status"], "internal_terminated");
  // The milestone is written as its display text, with a space, not as its enumerator name.
  EXPECT_EQ(s.document["metadata"]["milestone_trigger"], "Land Reached");
  ASSERT_TRUE(s.milestone_trigger.has_value());
  EXPECT_EQ(*s.milestone_trigger, msg::FlightMilestone::LandReached);
}

TEST(RunSummaryContent, MissingReportGivesIncompleteSummaryWithMetadataOnly) {
  // A null report leaves a document of metadata only, with both availability flags false even
  // though the recordings flag is true.
  const RunSummary s = makeRunSummary(RunEnd{nlohmann::json(), SimulationEndStatus::Unknown, 0, std::nullopt, true},
                                      "2025-01-31_14-05-09");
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
  // Only the FlightManager report decides completeness: the other two reports are still filed, but
  // replay is refused.
  const RunSummary s =
      makeRunSummary(RunEnd{report, SimulationEndStatus::AbortedExternally, 5, std::nullopt, true}, "t");
  EXPECT_FALSE(s.replay_available);
  EXPECT_TRUE(s.document.contains("BatteryManager"));
  EXPECT_EQ(s.document["metadata"]["end_status"], "aborted_externally");
}

// A replay reads the recorded files: a run whose files were cut short cannot be replayed,
// while the node reports that make its results are all there.
// A run whose vehicle state stopped being finite (the dynamics ended it) has no results to
// show; its recordings hold only finite states, so it can still be replayed.
TEST(RunSummaryContent, ReplayAndResultsFollowTheReportTheRecordingsAndTheState) {
  struct Case {
    const char* name;
    bool reportComplete;
    bool recordingsComplete;
    bool stateFinite;
    bool replay;
    bool results;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"all there", true, true, true, true, true, 0},
      {"recordings cut short", true, false, true, false, true, 1},
      {"no flight manager report", false, true, true, false, false, 1},
      {"neither", false, false, true, false, false, 2},
      {"vehicle state diverged", true, true, false, true, false, 1},
      {"diverged and cut short", true, false, false, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json report = fullReport();
    if (!c.reportComplete) report.erase("FlightManager");
    // The capture is at warning level and fresh for each case, so the count covers this summary
    // alone: one warning per failed condition among report, recordings and state.
    testing::LogCapture capture(spdlog::level::warn);
    RunEnd end{report, SimulationEndStatus::InternalTerminated, 7000000, msg::FlightMilestone::HomeReached,
               c.recordingsComplete};
    // Other tests never set stateFinite and still get results, so its default counts as finite.
    end.stateFinite = c.stateFinite;
    const RunSummary s = makeRunSummary(end, "t");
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
    EXPECT_EQ(capture.count("warning|[Summary] The vehicle state stopped being finite — the run is marked as having "
                            "no results."),
              c.stateFinite ? 0U : 1U);
  }
}

TEST(RunSummaryContent, OutOfRangeValuesUseTheirFallbackTexts) {
  // Values outside the enumerations fall back to "aborted_externally" for the status and to an
  // empty string, not null, for the milestone.
  const RunSummary s = makeRunSummary(
      RunEnd{fullReport(), static_cast<SimulationEndStatus>(9), 1, static_cast<msg::FlightMilestone>(7), true}, "t");
  EXPECT_EQ(s.document["metadata"]["end_status"], "aborted_externally");
  EXPECT_EQ(s.document["metadata"]["milestone_trigger"], "");
}

TEST(RunSummaryContent, FileTextListsMetadataKeysInOrderAfterTheNodes) {
  const RunSummary s =
      makeRunSummary(RunEnd{fullReport(), SimulationEndStatus::UserTerminated, 1, std::nullopt, true}, "t");
  // nlohmann::json keeps object keys sorted byte by byte, so the lowercase metadata key follows
  // the capitalised node names and its own members come in alphabetical order; the test pins that
  // order in the text.
  const std::string text = dumpJsonText(s.document);
  const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
  EXPECT_LT(at("MonitorSystem"), at("metadata"));
  EXPECT_LT(at("end_status"), at("milestone_trigger"));
  EXPECT_LT(at("milestone_trigger"), at("replay_available"));
  EXPECT_LT(at("replay_available"), at("results_available"));
  EXPECT_LT(at("results_available"), at("runtime_us"));
  EXPECT_LT(at("runtime_us"), at("timestamp"));
}

// Reads the file byte for byte, so line endings and spacing take part in the comparison.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Richer reports than fullReport, matching the recorded files.
nlohmann::json nodeReports() {
  return {{"BatteryManager", {{"module", "BatteryManager"}, {"final_soc", 87.5}}},
          {"FlightManager", {{"module", "FlightManager"}, {"status", "completed"}, {"waypoints_reached", 3}}},
          {"MonitorSystem", {{"module", "MonitorSystem"}, {"worst_health", "ok"}}}};
}

// The file as written, member for member and space for space, apart from the time it was made:
// the timestamp is checked for its form and left out of the comparison.
TEST(RunSummaryFile, MatchesTheRecordedFilesOfTheThreeWaysARunEnds) {
  struct Case {
    const char* golden;
    RunEnd end;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"summary_rule_ended.json",
       {nodeReports(), SimulationEndStatus::InternalTerminated, 40000000, msg::FlightMilestone::LandReached, true},
       0},
      {"summary_user_stop.json", {nodeReports(), SimulationEndStatus::UserTerminated, 12500000, std::nullopt, true}, 0},
      {"summary_no_report.json",
       {nlohmann::json(), SimulationEndStatus::AbortedExternally, 3000000, std::nullopt, true},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    testing::LogCapture capture(spdlog::level::warn);
    // With no timestamp argument the summary takes the current time, in the
    // year-month-day_hour-minute-second form the regex checks.
    RunSummary summary = makeRunSummary(c.end);
    EXPECT_EQ(capture.lines().size(), c.warnings);
    // Only the run without a node report warns, once, about missing required data.
    if (c.warnings > 0) {
      EXPECT_EQ(capture.count("warning|[Summary] Required data missing — summary will still be saved, but marked "
                              "as incomplete."),
                1U);
    }

    nlohmann::json& metadata = summary.document["metadata"];
    ASSERT_TRUE(metadata["timestamp"].is_string());
    EXPECT_TRUE(std::regex_match(metadata["timestamp"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")))
        << metadata["timestamp"];
    // Without its timestamp the document must equal the recorded file, which therefore holds no
    // timestamp member.
    metadata.erase("timestamp");
    EXPECT_EQ(dumpJsonText(summary.document),
              readText(std::string(AEROVANT_SOURCE_DIR) + "/tests/telemetry/data/" + c.golden));
  }
}

// The record the catalogue reads back from the written file is the one the run kept.
TEST(RunSummaryFile, ReadsBackAsTheSummaryThatWasWritten) {
  // The folder is cleared first, so a summary.json left by an earlier run cannot be read back in
  // place of the new one.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "run_summary_round_trip";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (const auto& end : {RunEnd{nodeReports(), SimulationEndStatus::InternalTerminated, 40000000,
                                 msg::FlightMilestone::HomeTimeout, true},
                          RunEnd{nlohmann::json(), SimulationEndStatus::Unknown, 0, std::nullopt, false}}) {
    const RunSummary summary = makeRunSummary(end, "2025-01-31_14-05-09");
    ASSERT_TRUE(writeRunSummary(folder, summary).ok());
    const auto read = readRunSummaryFile(folder / "summary.json");
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_TRUE(read.value().has_value());
    const RunSummary& back = *read.value();
    EXPECT_EQ(back.replay_available, summary.replay_available);
    EXPECT_EQ(back.results_available, summary.results_available);
    EXPECT_EQ(back.end_status, summary.end_status);
    EXPECT_EQ(back.milestone_trigger, summary.milestone_trigger);
    EXPECT_EQ(back.runtime_us, summary.runtime_us);
    // Equal documents mean even the metadata survives writing and parsing unchanged.
    EXPECT_EQ(back.document, summary.document);
  }
  std::filesystem::remove_all(folder);
}

// Node reports that already carry a runtime keep it; the record takes the simulator's final time.
TEST(RunSummaryContent, AnEarlierRuntimeInTheReportIsKept) {
  nlohmann::json report = nodeReports();
  // The report already holds a metadata object. Its runtime of 5 stays in the document, while the
  // typed field takes the RunEnd's 12500000. The member count stays six, so the metadata is
  // merged, not added twice.
  report["metadata"] = {{"runtime_us", 5}};
  const RunSummary s = makeRunSummary(RunEnd{report, SimulationEndStatus::UserTerminated, 12500000, std::nullopt, true},
                                      "2025-01-31_14-05-09");
  EXPECT_EQ(s.document["metadata"]["runtime_us"], 5);
  EXPECT_EQ(s.runtime_us, 12500000);
  EXPECT_EQ(s.document["metadata"].size(), 6U);
}

}  // namespace
}  // namespace aerovant
