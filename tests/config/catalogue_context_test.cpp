/*
 * Tests building a Context over a root directory and how it picks its starting configuration. They
 * cover the folders made on an empty root, how listed runs set the current run, and how
 * resources/config.json is loaded, repaired, or moved aside when broken. They also cover how
 * selectConfiguration picks the newest dated mission that loads, falling back to the default file
 * and then to built-in parameters kept only in memory. Helpers write mission files and run folders
 * before a Context is built. Some tests scope the Context in a block because the runtime log is
 * read only after the Context is destroyed. LogText captures log lines emitted while it is alive.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/context.hpp"
#include "doc_test_support.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LogText;
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

// A working root on disk, resolved the way the entry point resolves it.
struct ContextRoot {
  ScratchDir dir;
  // Canonical so the paths the Context reports compare equal to the expected paths built from it.
  fs::path path = fs::canonical(dir.path());
  // Lets a test write root / "runs" the way it would with a plain path.
  fs::path operator/(const fs::path& rel) const { return path / rel; }
};

// Builds the document through Config so every section is present beside the given metadata. The
// mass value tells the tests which mission was loaded.
json missionDocument(const std::string& name, const std::string& id, const std::string& dateTime, double mass) {
  Config c(makeDefaultMissionMetadata("x"));
  MissionMetadata md;
  md.mission_name = name;
  md.mission_id = id;
  md.version = "0.2.2";
  md.dateTime = dateTime;
  c.setMetadata(md);
  c.drone().mass = mass;
  c.commit();
  return c.document;
}

void writeMissionFile(const fs::path& file, const std::string& name, const std::string& id, const std::string& dateTime,
                      double mass) {
  writeText(file, missionDocument(name, id, dateTime, mass).dump());
}

// Writes a minimal config_used.json holding only run_number, run_id and mission_name; the folder
// name carries the date separately.
void writeRunFolder(const fs::path& folder, std::uint64_t number, const std::string& runId) {
  writeText(folder / "config_used.json",
            json{{"metadata", {{"run_number", number}, {"run_id", runId}, {"mission_name", "m"}}}}.dump());
}

// With no resources folder, writing the built-in default fails with "Invalid file stream". The
// built-in mission then stays in memory as the only entry.
TEST(CatalogueContext, EmptyRootGetsFoldersAndTheBuiltInConfigurationInMemory) {
  ContextRoot root;
  {
    // The block ends the Context's lifetime before the runtime log is read below.
    Context ctx(root.path);
    EXPECT_TRUE(fs::is_directory(root / "logs"));
    EXPECT_TRUE(fs::is_directory(root / "runs"));
    EXPECT_TRUE(fs::is_directory(root / "missions"));
    EXPECT_FALSE(fs::exists(root / "resources")) << "the resources folder is not created";
    EXPECT_TRUE(ctx.currentRunPath.empty());
    ASSERT_EQ(ctx.missions.missions.size(), 1u);
    EXPECT_EQ(ctx.missions.currentIndex, 0u);
    EXPECT_EQ(ctx.missions.missions[0].mission_name, "Internal Backup Default");
    EXPECT_EQ(ctx.config.getMissionMetadata(), ctx.missions.missions[0]);
    EXPECT_TRUE(ctx.config.current == builtInParameters());
  }
  // Only error lines reach the runtime log; it is complete once the Context is gone.
  const std::string log = readText(root / "logs" / "runtime.log");
  EXPECT_NE(log.find("Failed to read default mission metadata in " + (root / "resources" / "config.json").string() +
                     ": Invalid file stream"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[Context] Failed to write new configuration to file " + (root / "resources" / "config.json").string() +
                     " (overwrite = false), with error: Invalid file stream"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Loading default configuration"), std::string::npos) << "info lines stay out of the file";
}

// The run with the largest number, 1000, becomes current even though its folder name is wider than
// the others.
TEST(CatalogueContext, NewestRunIsTheCurrentRun) {
  ContextRoot root;
  writeRunFolder(root / "runs" / "run_003_2025-01-01_12-00-00", 3, "a");
  writeRunFolder(root / "runs" / "run_007_2025-01-02_12-00-00", 7, "b");
  writeRunFolder(root / "runs" / "run_1000_2025-01-03_12-00-00", 1000, "c");
  Context ctx(root.path);
  ASSERT_EQ(ctx.runs.size(), 3u);
  EXPECT_EQ(ctx.currentRunPath, root / "runs" / "run_1000_2025-01-03_12-00-00");
  EXPECT_EQ(ctx.getRuns(), ctx.runs);
}

// A file named runs where the folder belongs makes construction throw instead of continuing.
TEST(CatalogueContext, FileNamedRunsEndsConstruction) {
  ContextRoot root;
  writeText(root / "runs", "x");
  EXPECT_THROW(Context ctx(root.path), fs::filesystem_error);
}

// The pool's thread count follows central_thread_number (2), not the 16 passed to
// InitializeThreadPool.
TEST(CatalogueContext, PoolThreadsComeFromTheConfiguration) {
  ContextRoot root;
  Context ctx(root.path);
  ctx.config.general().central_thread_number = 2;
  ctx.InitializeThreadPool(16, "test_pool");
  ASSERT_TRUE(static_cast<bool>(ctx.threadPool));
  EXPECT_EQ(ctx.threadPool.get()->threadCount(), 2u);
  ctx.shutdownThreadPool();
}

// The comma expression creates the resources folder before the file is written, so the default
// file holds the built-in parameters.
void writeDefaultFile(const ContextRoot& root) {
  ASSERT_TRUE(Config(makeDefaultMissionMetadata(root / "resources" / "config.json"))
                  .writeToFile((fs::create_directories(root / "resources"), root / "resources" / "config.json"))
                  .ok());
}

double massOf(const Context& ctx) { return ctx.config.getDrone().mass; }

// A readable default with no missions is loaded as entry 0 and is left byte for byte unchanged.
TEST(CatalogueStartup, GoodDefaultAndNoMissionsLoadsTheDefault) {
  ContextRoot root;
  writeDefaultFile(root);
  const std::string before = readText(root / "resources" / "config.json");
  Context ctx(root.path);
  ASSERT_EQ(ctx.missions.missions.size(), 1u);
  EXPECT_EQ(ctx.missions.currentIndex, 0u);
  EXPECT_EQ(ctx.missions.missions[0].path, root / "resources" / "config.json");
  EXPECT_TRUE(ctx.missions.missions[0].overwritable);
  EXPECT_EQ(ctx.config.getMissionMetadata(), ctx.missions.missions[0]);
  EXPECT_EQ(readText(root / "resources" / "config.json"), before);

  LogText log;
  // With no dated missions, reselecting returns to the default and logs that at debug level.
  ctx.selectConfiguration(root / "resources" / "config.json", false);
  EXPECT_TRUE(log.contains("debug [Context] Not successful in loading any dated configuration. Going back to default."));
}

TEST(CatalogueStartup, NewestDatedMissionThatLoadsWins) {
  ContextRoot root;
  writeDefaultFile(root);
  // The files are written out of date order, so the chosen order must come from each file's
  // dateTime.
  writeMissionFile(root / "missions" / "jan.json", "Jan", "id-jan", "2025-01-10_10-00-00", 1.1);
  writeMissionFile(root / "missions" / "mar.json", "Mar", "id-mar", "2025-03-10_10-00-00", 1.3);
  writeMissionFile(root / "missions" / "feb.json", "Feb", "id-feb", "2025-02-10_10-00-00", 1.2);
  writeMissionFile(root / "missions" / "undated.json", "Undated", "id-undated", "", 1.9);
  Context ctx(root.path);
  // Five entries: the default file first, then the undated mission at index 1, then the dated
  // ones, with March, the newest, last at index 4 and selected.
  ASSERT_EQ(ctx.missions.missions.size(), 5u);
  EXPECT_EQ(ctx.missions.missions[0].path, root / "resources" / "config.json");
  EXPECT_EQ(ctx.missions.missions[1].mission_name, "Undated");
  EXPECT_EQ(ctx.missions.missions[4].mission_name, "Mar");
  EXPECT_EQ(ctx.missions.currentIndex, 4u);
  EXPECT_EQ(massOf(ctx), 1.3);
  EXPECT_EQ(ctx.config.getMissionMetadata().mission_name, "Mar");
  EXPECT_EQ(ctx.getMissions(), ctx.missions);

  // March turns unloadable: February is next in line.
  writeText(root / "missions" / "mar.json", "{ not json");
  LogText log;
  ctx.selectConfiguration(root / "resources" / "config.json", false);
  EXPECT_EQ(ctx.missions.currentIndex, 3u);
  EXPECT_EQ(massOf(ctx), 1.2);
  EXPECT_EQ(ctx.config.getMissionMetadata().mission_name, "Feb");
  EXPECT_TRUE(log.contains("error [Context] Failed to load initial configuration file (name = Mar). Moving over to next in line"));
  EXPECT_TRUE(log.contains("info [Context] Loading configuration saved on 2025-02-10_10-00-00: name: Feb, id: id-feb, description: "));
}

// A mission with an empty dateTime is listed but never selected, so the default stays current with
// built-in mass.
TEST(CatalogueStartup, UndatedMissionIsNeverChosen) {
  ContextRoot root;
  writeDefaultFile(root);
  writeMissionFile(root / "missions" / "only.json", "Only", "id-only", "", 1.7);
  Context ctx(root.path);
  EXPECT_EQ(ctx.missions.currentIndex, 0u);
  EXPECT_EQ(massOf(ctx), builtInParameters().drone.mass);
}

// The broken default is replaced on disk by the built-in mission. The original bytes are kept
// under a name starting "config.json.broken-", and exactly one such copy is made.
TEST(CatalogueStartup, BrokenDefaultIsReplacedByTheBuiltInAndKeptAside) {
  ContextRoot root;
  writeText(root / "resources" / "config.json", "{\"general\": {\"gui_enabled\": fal");
  {
    Context ctx(root.path);
    EXPECT_EQ(ctx.missions.missions[0].mission_name, "Internal Backup Default");
    EXPECT_EQ(ctx.missions.currentIndex, 0u);
    EXPECT_TRUE(ctx.config.current == builtInParameters());
  }
  auto written = readJsonFile(root / "resources" / "config.json");
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(written.value()["metadata"]["mission_name"], "Internal Backup Default");
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(root / "resources")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("config.json.broken-", 0) == 0) kept.push_back(name);
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readText(root / "resources" / kept[0]), "{\"general\": {\"gui_enabled\": fal");

  // The repaired file is a good default from now on, and stays byte for byte the same.
  const std::string repaired = readText(root / "resources" / "config.json");
  // A second Context treats the repaired file as a good default, which can be overwritten, and
  // does not rewrite it.
  Context second(root.path);
  EXPECT_EQ(second.missions.missions[0].mission_name, "Internal Backup Default");
  EXPECT_TRUE(second.missions.missions[0].overwritable);
  EXPECT_EQ(readText(root / "resources" / "config.json"), repaired);
}

// Sections of the wrong type do not reject the file. Its metadata is still used, and gui_enabled,
// given as a string, reads as true.
TEST(CatalogueStartup, WrongTypesInTheDefaultFileLoadWithDefaults) {
  ContextRoot root;
  writeText(root / "resources" / "config.json",
            R"({"metadata": {"mission_name": "Mine", "mission_id": "m1"}, "drone": [1, 2], "rate": "fast",
                "general": {"gui_enabled": "no"}, "wind_regions": {"a": 1}})");
  Context ctx(root.path);
  EXPECT_EQ(ctx.missions.missions[0].mission_name, "Mine");
  EXPECT_EQ(ctx.missions.currentIndex, 0u);
  EXPECT_TRUE(ctx.config.general().gui_enabled);
}

// The default file vanishes after startup. Reselecting puts a built-in mission with a new id at
// entry 0, marks it not overwritable, and writes nothing to disk.
TEST(CatalogueStartup, DefaultThatDisappearsFallsBackToTheBuiltInInMemory) {
  ContextRoot root;
  writeDefaultFile(root);
  Context ctx(root.path);
  const std::string firstId = ctx.missions.missions[0].mission_id;
  fs::remove(root / "resources" / "config.json");
  LogText log;
  ctx.selectConfiguration(root / "resources" / "config.json", false);
  EXPECT_TRUE(log.contains("error [Context] Failed to load default configuration file (name = Internal Backup Default). "
                           "Failsafe loading hardcoded mission"));
  EXPECT_NE(ctx.missions.missions[0].mission_id, firstId);
  EXPECT_FALSE(ctx.missions.missions[0].overwritable);
  EXPECT_EQ(ctx.missions.currentIndex, 0u);
  EXPECT_EQ(ctx.config.getMissionMetadata(), ctx.missions.missions[0]);
  EXPECT_FALSE(fs::exists(root / "resources" / "config.json")) << "not written to disk";
}

// A mission file with no mission_id gets a generated id written back once. A second Context reads
// that same id and leaves the file byte for byte the same. notes.txt is ignored and not modified,
// so only the default and lake.json are listed.
TEST(CatalogueStartup, IdentifierRepairIsWrittenOnceAndThenStable) {
  ContextRoot root;
  writeDefaultFile(root);
  json doc = missionDocument("Lake", "", "2025-01-10_10-00-00", 1.4);
  doc["metadata"].erase("mission_id");
  writeText(root / "missions" / "lake.json", doc.dump());
  writeText(root / "missions" / "notes.txt", "not a mission");
  std::string repaired;
  std::string id;
  {
    Context ctx(root.path);
    ASSERT_EQ(ctx.missions.missions.size(), 2u);
    id = ctx.missions.missions[1].mission_id;
    repaired = readText(root / "missions" / "lake.json");
    EXPECT_EQ(json::parse(repaired)["metadata"]["mission_id"], id);
  }
  Context again(root.path);
  EXPECT_EQ(again.missions.missions[1].mission_id, id);
  EXPECT_EQ(readText(root / "missions" / "lake.json"), repaired);
  EXPECT_EQ(readText(root / "missions" / "notes.txt"), "not a mission");
}

}  // namespace
}  // namespace aerovant

namespace aerovant {
namespace {

// One kind of unreadable default file: name labels the test instance, and content is written
// before any resizing.
struct BrokenDefaultCase {
  const char* name;
  std::string content;
  std::uintmax_t sparseSize;  // made with resize_file when not 0
};

class CatalogueBrokenDefault : public ::testing::TestWithParam<BrokenDefaultCase> {};

// Each broken default must be moved aside with its size intact and replaced by a readable built-in
// file, while the mission file stays untouched.
TEST_P(CatalogueBrokenDefault, IsMovedAsideAndReplacedByTheBuiltIn) {
  const BrokenDefaultCase& c = GetParam();
  ContextRoot root;
  const fs::path file = root / "resources" / "config.json";
  writeText(file, c.content);
  // resize_file grows the file past kMaxJsonFileBytes without writing its bytes, so the Huge case
  // costs little disk space.
  if (c.sparseSize != 0) fs::resize_file(file, c.sparseSize);
  const auto originalSize = fs::file_size(file);
  writeMissionFile(root / "missions" / "kept.json", "Kept", "id-kept", "", 1.6);
  const std::string missionBefore = readText(root / "missions" / "kept.json");
  {
    Context ctx(root.path);
    EXPECT_EQ(ctx.missions.missions[0].mission_name, "Internal Backup Default");
    EXPECT_TRUE(ctx.config.current == builtInParameters());
  }
  EXPECT_TRUE(readJsonFile(file).ok());
  std::size_t kept = 0;
  for (const auto& e : fs::directory_iterator(root / "resources")) {
    if (e.path().filename().string().rfind("config.json.broken-", 0) == 0) {
      ++kept;
      EXPECT_EQ(fs::file_size(e.path()), originalSize);
    }
  }
  EXPECT_EQ(kept, 1u);
  EXPECT_EQ(readText(root / "missions" / "kept.json"), missionBefore) << "no other file is touched";
}

// The cases are an empty file, truncated JSON, bytes that are not valid UTF-8, metadata given as
// an array, trailing text after a complete document, and a file over the size limit. The lambda
// names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Contents, CatalogueBrokenDefault,
    ::testing::Values(BrokenDefaultCase{"Empty", "", 0}, BrokenDefaultCase{"Truncated", "{\"metadata\": {\"mission_na", 0},
                      BrokenDefaultCase{"NotUtf8", "{\"metadata\": {\"mission_name\": \"\xc0\xaf\"}}", 0},
                      BrokenDefaultCase{"MetadataOfWrongType", "{\"metadata\": [\"x\"]}", 0},
                      BrokenDefaultCase{"TextAfterTheDocument",
                                        "{\"metadata\": {\"mission_name\": \"Mine\", \"mission_id\": \"m1\"}}\n}", 0},
                      BrokenDefaultCase{"Huge", "", kMaxJsonFileBytes + 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aerovant
