/*
 * Tests how the workspace catalogue is read from disk. Missions are read from the JSON files of a
 * folder, runs from the folders whose names fit the run pattern, and run summaries from each run's
 * summary.json. Every case builds its files in a fresh ScratchDir, captures log lines with
 * LogText, and checks both the returned lists and the logged text. Where bad input must be left on
 * disk, the case reads the file back afterwards.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/workspace_catalogue.hpp"
#include "doc_test_support.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LogText;
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

// Writes only the three metadata keys the catalogue reads, so each case controls the id and the
// dateTime used for sorting.
void writeMission(const fs::path& file, const std::string& id, const std::string& dateTime, const std::string& name = "m") {
  writeText(file, json{{"metadata", {{"mission_name", name}, {"mission_id", id}, {"dateTime", dateTime}}}}.dump());
}

// The run number lives inside config_used.json, so it can differ from the digits in the folder
// name, as the listing test relies on.
void writeRun(const fs::path& runs, const std::string& folder, std::uint64_t number) {
  writeText(runs / folder / "config_used.json",
            json{{"metadata", {{"run_number", number}, {"run_id", "id-" + folder}, {"mission_name", "m"}}}}.dump());
}

// Keeps only file names, so the expected lists do not depend on where the scratch root was made.
std::vector<std::string> namesOf(const std::vector<MissionMetadata>& missions) {
  std::vector<std::string> names;
  for (const auto& m : missions) names.push_back(m.path.filename().string());
  return names;
}

std::vector<std::uint64_t> numbersOf(const std::vector<RunMetadata>& runs) {
  std::vector<std::uint64_t> numbers;
  for (const auto& r : runs) numbers.push_back(r.run_number);
  return numbers;
}

// A missing missions folder is created on the way and counts as an empty catalogue, not as an
// error.
TEST(CatalogueMissions, MissingFolderIsCreatedAndEmpty) {
  ScratchDir root;
  LogText log;
  EXPECT_TRUE(loadMissionCatalogue(root / "missions").empty());
  EXPECT_TRUE(fs::is_directory(root / "missions"));
  EXPECT_TRUE(log.contains("info [Context] Loaded 0 mission configs"));
}

// Unlike the runs scan, a regular file where the folder should be gives an empty list and a log
// line. The file is not replaced.
TEST(CatalogueMissions, FileInPlaceOfTheFolderGivesEmptyList) {
  ScratchDir root;
  writeText(root / "missions", "not a folder");
  LogText log;
  EXPECT_TRUE(loadMissionCatalogue(root / "missions").empty());
  EXPECT_TRUE(log.contains("info [Context] Invalid mission folder path: " + (root / "missions").string()));
  EXPECT_EQ(readText(root / "missions"), "not a folder");
}

// Only a.b.json passes. The extension is taken after the last dot and compared case-sensitively,
// so Mission.JSON is out. A file named just .json is out, and so are sub.json, which is a folder,
// and notes.txt. The four bad files each log a warning with the full path, and none of them is
// counted in the loaded total.
TEST(CatalogueMissions, OnlyReadableJsonFilesAreListed) {
  ScratchDir root;
  const fs::path dir = root / "missions";
  writeMission(dir / "a.b.json", "id1", "2024-01-01_00-00-00");
  writeMission(dir / "Mission.JSON", "id2", "2024-01-01_00-00-00");
  writeMission(dir / ".json", "id3", "2024-01-01_00-00-00");
  writeText(dir / "notes.txt", "hello");
  writeMission(dir / "sub.json" / "inner.json", "id4", "2024-01-01_00-00-00");
  writeText(dir / "broken.json", "{\"metadata\": ");
  writeText(dir / "empty.json", "");
  writeText(dir / "badtype.json", R"({"metadata": {"version": 1}})");
  writeText(dir / "latin1.json", "{\"metadata\": {\"mission_name\": \"M\xfcnchen\"}}");
  LogText log;
  const auto missions = loadMissionCatalogue(dir);
  EXPECT_EQ(namesOf(missions), std::vector<std::string>{"a.b.json"});
  for (const char* bad : {"broken.json", "empty.json", "badtype.json", "latin1.json"}) {
    EXPECT_TRUE(log.contains("warning [Context] Skipping mission file " + (dir / bad).string() + ": ")) << bad;
  }
  EXPECT_TRUE(log.contains("info [Context] Loaded 1 mission configs"));
  EXPECT_EQ(readText(dir / "broken.json"), "{\"metadata\": ");  // never rewritten
}

// Both files with the same id are kept. The warning is expected once, for the second file seen.
TEST(CatalogueMissions, DuplicateIdsAreListedWithOneWarning) {
  ScratchDir root;
  const fs::path dir = root / "missions";
  writeMission(dir / "one.json", "same", "2024-01-01_00-00-00");
  writeMission(dir / "two.json", "same", "2024-01-02_00-00-00");
  LogText log;
  const auto missions = loadMissionCatalogue(dir);
  EXPECT_EQ(missions.size(), 2u);
  EXPECT_EQ(log.count("warning [Context] Duplicate mission_id detected: same in file "), 1u);
}

// Order compares dateTime strings byte by byte, not as times. "10-00-00" sorts before "9-00-00"
// because '1' is less than '9', and the empty dateTime sorts first. The expected order is
// therefore undated, older, ten, nine.
TEST(CatalogueMissions, SortedByteWiseByDateTime) {
  ScratchDir root;
  const fs::path dir = root / "missions";
  writeMission(dir / "nine.json", "a", "2024-05-01_9-00-00");
  writeMission(dir / "ten.json", "b", "2024-05-01_10-00-00");
  writeMission(dir / "undated.json", "c", "");
  writeMission(dir / "older.json", "d", "2023-12-31_23-59-59");
  EXPECT_EQ(namesOf(loadMissionCatalogue(dir)),
            (std::vector<std::string>{"undated.json", "older.json", "ten.json", "nine.json"}));
}

// The file link is listed under the link's own name. The dangling link has nothing readable behind
// it and is dropped.
TEST(CatalogueMissions, SymlinkToAFileIsFollowed) {
  ScratchDir root;
  writeMission(root / "elsewhere" / "real.json", "x", "2024-01-01_00-00-00");
  fs::create_directories(root / "missions");
  fs::create_symlink(root / "elsewhere" / "real.json", root / "missions" / "link.json");
  fs::create_symlink(root / "nowhere.json", root / "missions" / "dangling.json");
  EXPECT_EQ(namesOf(loadMissionCatalogue(root / "missions")), std::vector<std::string>{"link.json"});
}

// The pattern needs a lowercase "run_", at least three digits, an underscore, then the date and
// time with exact two- and four-digit fields. Nothing may follow, so "_old" fails. Two digits fail
// and 1000 or more pass.
TEST(CatalogueRunFolderName, Pattern) {
  struct Case {
    const char* name;
    bool matches;
  };
  const Case cases[] = {{"run_001_2025-01-01_12-00-00", true},   {"run_999_2025-01-01_12-00-00", true},
                        {"run_1000_2025-01-01_12-00-00", true},  {"run_123456_2025-01-01_12-00-00", true},
                        {"run_01_2025-01-01_12-00-00", false},   {"Run_001_2025-01-01_12-00-00", false},
                        {"run_001_2025-01-01_12-00-00_old", false}, {"xrun_001_2025-01-01_12-00-00", false},
                        {"run_001_2025-1-01_12-00-00", false},   {"run_abc_2025-01-01_12-00-00", false},
                        {"run_001_2025-01-01_12-00-0", false},   {"run_001_2025-01-01_12:00-00", false},
                        {"run_0012025-01-01_12-00-00", false},   {"run_", false}, {"", false}};
  // The name is streamed with each failure so a bad case can be told from the others.
  for (const auto& c : cases) EXPECT_EQ(isRunFolderName(c.name), c.matches) << c.name;
}

// The numbers come from config_used.json, not the folder name: run_005 holds 7. The run_005 folder
// must still be the second entry.
TEST(CatalogueRuns, ListsMatchingFoldersByConfiguredNumber) {
  ScratchDir root;
  const fs::path runs = root / "runs";
  writeRun(runs, "run_005_2025-01-01_12-00-00", 7);
  writeRun(runs, "run_003_2025-01-01_11-00-00", 3);
  writeRun(runs, "run_1000_2025-02-01_12-00-00", 1000);
  writeRun(runs, "Run_001_2025-01-01_12-00-00", 1);
  writeRun(runs, "run_001_2025-01-01_12-00-00_old", 1);
  writeText(runs / "run_002_2025-01-01_12-00-00" / "state.csv", "no config here");
  writeText(runs / "run_004_2025-01-01_12-00-00", "a file, not a folder");
  LogText log;
  const auto listed = scanRunCatalogue(runs);
  EXPECT_EQ(numbersOf(listed), (std::vector<std::uint64_t>{3, 7, 1000}));
  EXPECT_EQ(listed[1].path, runs / "run_005_2025-01-01_12-00-00");
  // Only names that fail the pattern are logged, and only at debug level.
  EXPECT_TRUE(log.contains("debug [Context] Folder name 'Run_001_2025-01-01_12-00-00' does not match run pattern"));
  EXPECT_TRUE(log.contains("debug [Context] Folder name 'run_001_2025-01-01_12-00-00_old' does not match run pattern"));
  // A matching folder without config_used.json, and a matching name that is a plain file, are
  // dropped with no log line at all.
  EXPECT_FALSE(log.contains("run_002"));  // a folder without config_used.json goes without a message
  EXPECT_FALSE(log.contains("run_004"));
}

// The truncated document is skipped with a warning that names the folder.
TEST(CatalogueRuns, BrokenConfigUsedIsSkippedWithALine) {
  ScratchDir root;
  const fs::path runs = root / "runs";
  writeText(runs / "run_001_2025-01-01_12-00-00" / "config_used.json", "{\"metadata\": {\"run_number\": ");
  writeText(runs / "run_002_2025-01-01_12-00-00" / "config_used.json", "[1, 2]");
  LogText log;
  const auto listed = scanRunCatalogue(runs);
  // The array document is still listed. Its fields fall back to an unknown run rather than failing
  // the folder.
  ASSERT_EQ(listed.size(), 1u);  // an array document reads as an unknown run
  EXPECT_EQ(listed[0].mission_name, "unknown_mission");
  EXPECT_TRUE(log.contains("warning [Context] Skipping run folder run_001_2025-01-01_12-00-00: Error fetching file to json: "));
}

// A regular file named runs makes the scan throw the filesystem error instead of returning empty,
// and the file stays unchanged.
TEST(CatalogueRuns, FileNamedRunsEndsTheScanWithTheFileSystemError) {
  ScratchDir root;
  writeText(root / "runs", "x");
  EXPECT_THROW(scanRunCatalogue(root / "runs"), fs::filesystem_error);
  EXPECT_EQ(readText(root / "runs"), "x");
}

// As with missions, a missing runs folder is created and the scan is empty.
TEST(CatalogueRuns, MissingFolderIsCreated) {
  ScratchDir root;
  EXPECT_TRUE(scanRunCatalogue(root / "runs").empty());
  EXPECT_TRUE(fs::is_directory(root / "runs"));
}

// One row per summary file content, run through the parameterised suite below.
struct SummaryCase {
  const char* name;
  const char* content;  // nullptr: no file
  // ok is the expected success of readRunSummaryFile. hasSummary only matters when ok is true.
  bool ok;
  bool hasSummary;
  const char* error;  // prefix of the error text
};

// Empty fixture; each row's behaviour comes entirely from GetParam.
class CatalogueSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(CatalogueSummary, ReadsOrRefuses) {
  const SummaryCase& c = GetParam();
  ScratchDir dir;
  // A null content leaves no file, which the reader reports as success with no summary.
  if (c.content != nullptr) writeText(dir / "summary.json", c.content);
  LogText log;
  auto result = readRunSummaryFile(dir / "summary.json");
  // On a mismatch the error text is shown, so the reason for a refusal is visible.
  ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? "" : result.error());
  if (c.ok) {
    EXPECT_EQ(result.value().has_value(), c.hasSummary);
  } else {
    // rfind at position 0 is a starts-with check. Row "Empty" expects the load error prefix, and
    // the value-type rows expect the extraction prefix.
    EXPECT_EQ(result.error().rfind(c.error, 0), 0u) << result.error();
  }
}

// Rows fall into three groups. A document that is not an object, or lacks an object under
// metadata, is refused before extraction. Bad field types are refused by extraction: an unknown or
// wrongly cased end_status, a numeric milestone, or a string flag or runtime. runtime_us must fit
// a signed 64-bit integer: 9223372036854775808 is one past the largest, and 1e300 is far outside.
INSTANTIATE_TEST_SUITE_P(
    Files, CatalogueSummary,
    ::testing::Values(
        SummaryCase{"NoFile", nullptr, true, false, ""},
        SummaryCase{"Minimal", R"({"metadata": {}})", true, true, ""},
        SummaryCase{"Empty", "", false, false, "Failed to load file: Error fetching file to json: "},
        SummaryCase{"NotObject", "[1]", false, false, "No metadata info found within parsed file"},
        SummaryCase{"NoMetadata", R"({"FlightManager": {}})", false, false, "No metadata info found within parsed file"},
        SummaryCase{"MetadataNotObject", R"({"metadata": 1})", false, false, "No metadata info found within parsed file"},
        SummaryCase{"UnknownEndStatus", R"({"metadata": {"end_status": "crashed"}})", false, false,
                    "Error while extracting summary: "},
        SummaryCase{"EndStatusCase", R"({"metadata": {"end_status": "Unknown"}})", false, false,
                    "Error while extracting summary: "},
        SummaryCase{"MilestoneNumber", R"({"metadata": {"milestone_trigger": 2}})", false, false,
                    "Error while extracting summary: "},
        SummaryCase{"ReplayFlagString", R"({"metadata": {"replay_available": "yes"}})", false, false,
                    "Error while extracting summary: "},
        SummaryCase{"RuntimeString", R"({"metadata": {"runtime_us": "10"}})", false, false,
                    "Error while extracting summary: "},
        SummaryCase{"RuntimeHuge", R"({"metadata": {"runtime_us": 1e300}})", false, false,
                    "Error while extracting summary: "},
        SummaryCase{"RuntimeTooBigInteger", R"({"metadata": {"runtime_us": 9223372036854775808}})", false, false,
                    "Error while extracting summary: "}),
    [](const auto& info) { return std::string(info.param.name); });

// runtime_us of 3000000000 is above the 32-bit signed limit, so it checks that the value is held
// in 64 bits. The document is kept whole, including the FlightManager block.
TEST(CatalogueSummaryFields, AreReadWhole) {
  ScratchDir dir;
  const json doc = {{"metadata",
                     {{"replay_available", true},
                      {"results_available", true},
                      {"end_status", "user_terminated"},
                      {"runtime_us", 3000000000LL},
                      {"milestone_trigger", "Waypoints Completed"},
                      {"timestamp", "2025-01-01_12-00-00"}}},
                    {"FlightManager", {{"waypoints", 3}}}};
  writeText(dir / "summary.json", doc.dump());
  auto result = readRunSummaryFile(dir / "summary.json");
  ASSERT_TRUE(result.ok());
  const RunSummary& s = *result.value();
  EXPECT_TRUE(s.complete);
  EXPECT_TRUE(s.replay_available);
  EXPECT_TRUE(s.results_available);
  EXPECT_EQ(s.end_status, SimulationEndStatus::UserTerminated);
  EXPECT_EQ(s.milestone_trigger, msg::FlightMilestone::WaypointsCompleted);
  EXPECT_EQ(s.runtime_us, 3000000000LL);
  EXPECT_EQ(s.document, doc);

  // A null milestone reads as no milestone. A missing end_status gives Unknown, and a missing
  // replay flag gives false.
  writeText(dir / "summary.json", R"({"metadata": {"milestone_trigger": null}})");
  auto none = readRunSummaryFile(dir / "summary.json");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value()->milestone_trigger.has_value());
  EXPECT_EQ(none.value()->end_status, SimulationEndStatus::Unknown);
  EXPECT_FALSE(none.value()->replay_available);
}

// A bad summary does not drop its run. The run is listed with no summary while its neighbour keeps
// its own. The failure shows twice: as a JSON error with the file path, and as a warning naming
// the folder.
TEST(CatalogueSummaryFields, BrokenSummaryLeavesTheRunListedWithoutIt) {
  ScratchDir root;
  const fs::path runs = root / "runs";
  writeRun(runs, "run_001_2025-01-01_12-00-00", 1);
  writeText(runs / "run_001_2025-01-01_12-00-00" / "summary.json", R"({"metadata": {"end_status": "exploded"}})");
  writeRun(runs, "run_002_2025-01-01_12-00-00", 2);
  writeText(runs / "run_002_2025-01-01_12-00-00" / "summary.json", R"({"metadata": {"end_status": "user_terminated"}})");
  LogText log;
  const auto listed = scanRunCatalogue(runs);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_FALSE(listed[0].summary.has_value());
  ASSERT_TRUE(listed[1].summary.has_value());
  EXPECT_EQ(listed[1].summary->end_status, SimulationEndStatus::UserTerminated);
  EXPECT_TRUE(log.contains("error [Context] JSON error in summary.json " +
                           (runs / "run_001_2025-01-01_12-00-00" / "summary.json").string() + ": "));
  EXPECT_TRUE(log.contains("warning Failed to parse summary from folder run_001_2025-01-01_12-00-00: Error while extracting summary: "));
}

}  // namespace
}  // namespace aerovant
