/*
 * Tests registerNewRun, which starts a run from a Context, the runs already listed and a date-time
 * string. It picks a number above every listed run and above any folder in the runs directory that
 * already bears that number. It creates the run_NNN_<date-time> folder and writes config_used.json
 * into it. It then sets the run as the configuration's metadata and commits it, appends the run to
 * context.runs and sets currentRunPath. If writing fails, it removes only the folder it made and
 * leaves the run list as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/context.hpp"
#include "core/file_size_limit.hpp"
#include "config/json_file.hpp"
#include "config/runs_folder_entries.hpp"
#include "simulator_test_support.hpp"
#include "sim/run_registration.hpp"

namespace aerovant::sim {
namespace {

namespace fs = std::filesystem;
using simtest::TempRoot;

// A fixed time stamp keeps the expected folder names predictable.
constexpr const char* kDateTime = "2025-01-31_14-05-09";

// Only run_number is filled, since the number is all these cases vary.
std::vector<RunMetadata> listedRuns(std::initializer_list<std::uint64_t> numbers) {
  std::vector<RunMetadata> runs;
  for (std::uint64_t n : numbers) {
    RunMetadata run;
    run.run_number = n;
    runs.push_back(run);
  }
  return runs;
}

// The names are sorted so the comparisons don't depend on directory iteration order.
std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The next number is one above the highest listed run: 0 for an empty list, 5 after 0 to 4, and 7
// after 6, so gaps are not filled. Numbers are padded to three digits, and 1000 keeps all four.
TEST(RunRegistration, NewRunIsNumberedAboveTheListedRunsAndRegistered) {
  struct Case {
    std::vector<RunMetadata> listed;
    std::string folder;
    std::uint64_t number;
  };
  const Case cases[] = {
      {{}, "run_000_2025-01-31_14-05-09", 0},
      {listedRuns({0, 1, 2, 3, 4}), "run_005_2025-01-31_14-05-09", 5},
      {listedRuns({6}), "run_007_2025-01-31_14-05-09", 7},
      {listedRuns({999}), "run_1000_2025-01-31_14-05-09", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    TempRoot root;
    Context context(root.path());
    // An unsaved edit must mark the run as modified from its mission, and the registration must
    // leave the configuration no longer modified.
    context.config.drone().mass = 1.75;  // an unsaved edit, as a live start carries it
    context.config.updateModified();
    const MissionMetadata mission = context.config.getMissionMetadata();

    const RunRegistration registration = registerNewRun(context, c.listed, kDateTime);
    ASSERT_TRUE(registration) << registration.error;
    const RunMetadata& run = registration.run;
    EXPECT_EQ(run.path, context.runsPath / c.folder);
    EXPECT_EQ(run.run_number, c.number);
    EXPECT_EQ(run.dateTime, kDateTime);
    EXPECT_EQ(run.version, "0.2.2");
    EXPECT_EQ(run.mission_name, mission.mission_name);
    EXPECT_EQ(run.mission_id, mission.mission_id);
    EXPECT_TRUE(run.modified_from_mission);
    EXPECT_EQ(run.run_id.size(), 36u);
    EXPECT_FALSE(run.summary.has_value());

    // The Context's configuration took the run as its metadata, was committed and written.
    EXPECT_FALSE(context.config.modified);
    ASSERT_TRUE(std::holds_alternative<RunMetadata>(context.config.metadata));
    EXPECT_EQ(std::get<RunMetadata>(context.config.metadata).run_id, run.run_id);
    // The new folder must hold nothing but config_used.json, and its content must equal the
    // committed document.
    ASSERT_EQ(folderNames(run.path), std::vector<std::string>{"config_used.json"});
    const auto used = readJsonFile(run.path / "config_used.json");
    ASSERT_TRUE(used);
    EXPECT_EQ(used.value(), context.config.document);
    ASSERT_FALSE(context.runs.empty());
    EXPECT_EQ(context.runs.back().run_id, run.run_id);
    EXPECT_EQ(context.currentRunPath, run.path);
  }
}

// Whether the other folder shares the full name or only the number, the new run skips to 6, and
// the foreign folder keeps its single file.
TEST(RunRegistration, ANumberAnotherFolderBearsIsNeverTakenOrWrittenInto) {
  // Folders the run list does not know (another process started them): one of the same name, one
  // of the same number started at another time.
  for (const char* other : {"run_005_2025-01-31_14-05-09", "run_005_2025-01-31_14-04-58"}) {
    SCOPED_TRACE(other);
    TempRoot root;
    Context context(root.path());
    const fs::path taken = context.runsPath / other;
    fs::create_directory(taken);
    std::ofstream(taken / "state.csv") << "someone else's run\n";

    const RunRegistration registration = registerNewRun(context, listedRuns({0, 1, 2, 3, 4}), kDateTime);
    ASSERT_TRUE(registration) << registration.error;
    EXPECT_EQ(registration.run.run_number, 6u);
    EXPECT_EQ(registration.run.path, context.runsPath / "run_006_2025-01-31_14-05-09");
    EXPECT_EQ(folderNames(taken), std::vector<std::string>{"state.csv"});
  }
}

using testing::FileSizeLimit;

TEST(RunRegistration, UnwritableConfigurationRemovesOnlyTheFolderItMade) {
  TempRoot root;
  Context context(root.path());
  const fs::path other = context.runsPath / "run_004_2025-01-30_10-00-00";
  fs::create_directory(other);
  std::ofstream(other / "config_used.json") << "{}\n";
  const auto runsBefore = context.runs.size();
  const Config configuration = context.config;

  RunRegistration registration;
  {
    // The limit makes writing the configuration fail. It is lifted at the end of this block,
    // before the later file checks.
    FileSizeLimit limit(256);
    registration = registerNewRun(context, listedRuns({0, 1, 2, 3, 4}), kDateTime);
  }
  // The failure is reported as UsedConfiguration. The half-made run_005 folder is gone, the
  // unrelated run_004 folder and its file remain, and no run is added to context.runs.
  EXPECT_EQ(registration.failure, RunRegistration::Failure::UsedConfiguration);
  EXPECT_FALSE(fs::exists(context.runsPath / "run_005_2025-01-31_14-05-09"));
  EXPECT_EQ(testing::runsFolderEntries(context.runsPath), std::vector<std::string>{"run_004_2025-01-30_10-00-00"});
  EXPECT_EQ(folderNames(other), std::vector<std::string>{"config_used.json"});
  EXPECT_EQ(context.runs.size(), runsBefore);

  // Room again: the next start (which takes its configuration afresh) succeeds.
  context.config = configuration;
  EXPECT_TRUE(registerNewRun(context, listedRuns({0, 1, 2, 3, 4}), kDateTime));
}

// A configuration whose metadata is a run rather than a mission is a logic error. The runs folder
// must stay empty.
TEST(RunRegistration, ConfigurationFromNoMissionCreatesNothing) {
  TempRoot root;
  Context context(root.path());
  context.config.setMetadata(RunMetadata{});
  EXPECT_THROW(registerNewRun(context, {}, kDateTime), exceptions::LogicError);
  EXPECT_TRUE(fs::is_empty(context.runsPath));
}

}  // namespace
}  // namespace aerovant::sim
