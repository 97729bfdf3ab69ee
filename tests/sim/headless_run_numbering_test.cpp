// Run numbers of headless runs: each start on a root gets a number and a folder of its own, even when
// several start at the same moment, and the numbers never wrap around.

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/context.hpp"
#include "config/json_file.hpp"
#include "config/runs_folder_entries.hpp"
#include "sim/headless_run.hpp"
#include "simulator_test_support.hpp"

namespace aerovant::sim {
namespace {

namespace fs = std::filesystem;
using simtest::TempRoot;

// A run an earlier program left behind: its folder, config_used.json and one recording.
fs::path plantRun(const fs::path& root, const std::string& folderName, std::uint64_t number) {
  // The folder name's number and run_number are independent here: the first test names its folder
  // 001 yet records the largest 64-bit value, and the expected error names that value.
  const fs::path folder = root / "runs" / folderName;
  fs::create_directories(folder);
  const nlohmann::json document = {{"metadata",
                                    {{"mission_name", "earlier"},
                                     {"mission_id", "m-1"},
                                     {"modified_from_mission", false},
                                     {"version", "0.2.2"},
                                     {"dateTime", "2025-01-01_12-00-00"},
                                     {"run_number", number},
                                     {"run_id", "run-earlier"}}}};
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
  // function returning a path.
  EXPECT_TRUE(writeJsonFile(folder / "config_used.json", document).ok());
  // A second file lets the tests check that the earlier folder still holds exactly these two
  // entries afterwards.
  std::ofstream(folder / "state.csv") << "stamp\n0\n";
  return folder;
}

// Lists direct children only; a set makes the comparison independent of iteration order.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(HeadlessRunNumbering, LargestRunNumberListedRefusesToStartInsteadOfWrapping) {
  TempRoot root;
  // At this number the next one, max + 1, would wrap to 0 in a std::uint64_t.
  const fs::path last = plantRun(root.path(), "run_001_2025-01-01_12-00-00", std::numeric_limits<std::uint64_t>::max());
  Context context(root.path());
  // The snapshot is taken before the start, so the later check shows that the failed start left no
  // folder behind.
  const std::vector<std::string> before = testing::runsFolderEntries(context.runsPath);

  try {
    HeadlessRun record(context);
    // Reached only if the constructor returns.
    FAIL() << "started as run " << record.metadata().run_number << " in " << record.metadata().path;
  } catch (const std::exception& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Could not create the run folder"), std::string::npos) << text;
    EXPECT_NE(text.find("no run number is left"), std::string::npos) << text;
    // The decimal form of std::numeric_limits<std::uint64_t>::max(), the number planted above.
    EXPECT_NE(text.find("18446744073709551615"), std::string::npos) << text;
  }
  EXPECT_EQ(testing::runsFolderEntries(context.runsPath), before);
  EXPECT_EQ(entries(last), (std::set<std::string>{"config_used.json", "state.csv"}));
  EXPECT_EQ(context.getRuns().size(), 1U);
  EXPECT_EQ(context.currentRunPath, last);
}

// Starts that scanned the same catalogue, racing to their folders: every one is recorded, under its
// own number, and the earlier run is left alone.
TEST(HeadlessRunNumbering, SimultaneousStartsOnOneRootEachGetTheirOwnNumberAndFolder) {
  constexpr std::size_t kStarts = 6;
  TempRoot root;
  const fs::path earlier = plantRun(root.path(), "run_004_2025-01-01_12-00-00", 4);
  std::vector<std::unique_ptr<Context>> contexts;
  for (std::size_t i = 0; i < kStarts; ++i) contexts.push_back(std::make_unique<Context>(root.path()));

  std::vector<std::unique_ptr<HeadlessRun>> records(kStarts);
  std::vector<std::string> failures(kStarts);
  // Holds every thread until all six arrive, so the constructors run at overlapping times.
  std::barrier start(static_cast<std::ptrdiff_t>(kStarts));
  {
    // std::jthread joins when destroyed, so leaving this block waits for every start before the
    // checks read records and failures.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < kStarts; ++i) {
      // i is captured by value, and each thread writes only its own slot, so no lock is needed.
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        try {
          records[i] = std::make_unique<HeadlessRun>(*contexts[i]);
        } catch (const std::exception& e) {
          failures[i] = e.what();
        }
      });
    }
  }

  std::set<std::uint64_t> numbers;
  std::set<fs::path> folders;
  for (std::size_t i = 0; i < kStarts; ++i) {
    // A start that threw leaves a null record; its message comes from failures[i].
    ASSERT_TRUE(records[i]) << "start " << i << ": " << failures[i];
    const RunMetadata& run = records[i]->metadata();
    numbers.insert(run.run_number);
    folders.insert(run.path);
    // Reading the file back shows that no other start overwrote this folder's metadata.
    const auto reread = readRunMetadata(run.path / "config_used.json");
    ASSERT_TRUE(reread.ok()) << reread.error();
    EXPECT_EQ(reread.value().run_id, run.run_id);
    EXPECT_EQ(reread.value().run_number, run.run_number);
    EXPECT_EQ(contexts[i]->currentRunPath, run.path);
  }
  // Exactly 5 through 10: no number repeated, none skipped after the planted 4.
  EXPECT_EQ(numbers, (std::set<std::uint64_t>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(folders.size(), kStarts);
  // The six new folders plus the planted one.
  EXPECT_EQ(testing::runsFolderEntries(root.path() / "runs").size(), kStarts + 1);
  EXPECT_EQ(entries(earlier), (std::set<std::string>{"config_used.json", "state.csv"}));

  // The runs are destroyed before the Contexts they were built on.
  records.clear();
  contexts.clear();
}

}  // namespace
}  // namespace aerovant::sim
