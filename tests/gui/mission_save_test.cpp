/*
 * Tests the mission-save helpers: the file-name check, the overwrite permission check, and
 * saveMissionConfiguration run against a real Context on a temporary root. Each save test builds a
 * SaveFixture. Its mission list and loaded index are copies that the save updates through the
 * MissionSaveTarget from target(). Its configuration carries an uncommitted mass edit. Successful
 * saves are checked on disk, in both mission lists and in the committed configuration. Failed
 * saves must leave the files, the list, the index, the metadata and the unsaved edit as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "config/context.hpp"
#include "config/json_file.hpp"
#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "gui/mission_save.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;
using testing::TempRoot;

TEST(MissionFileName, OnlyOnePlainNameIsAccepted) {
  struct Case {
    std::string name;
    bool accepted;
  };
  // Single dots inside a name are accepted ("a.b"). A leading dot, a doubled dot anywhere, and
  // either kind of slash are refused. The NUL case is built with an explicit length of 8 so the
  // embedded NUL stays in the string.
  const Case cases[] = {
      {"alpha", true},
      {"survey-2 north_v1.5", true},
      {"a.b", true},
      {"", false},
      {".", false},
      {"..", false},
      {".hidden", false},
      {"../escape", false},
      {"a..b", false},
      {"sub/name", false},
      {"/etc/passwd", false},
      {"sub\\name", false},
      {"..\\up", false},
      {std::string("nul\0name", 8), false},
  };
  for (const Case& c : cases) {
    // An empty optional means the name is accepted, so !error must equal the case's expectation.
    const auto error = missionFileNameError(c.name);
    EXPECT_EQ(!error, c.accepted) << c.name << ": " << error.value_or("");
  }
}

TEST(MissionFileName, OverwriteOnlyALoadedMissionFile) {
  MissionMetadata file;
  file.overwritable = true;
  MissionMetadata builtIn;  // the built-in default, which has no file of its own
  const std::vector<MissionMetadata> missions{builtIn, file};
  // Overwriting needs an index that is in range and marks an overwritable entry. No index, the
  // built-in entry at 0, index 2 past the end, and an empty list all fail.
  EXPECT_FALSE(canOverwriteMission(std::nullopt, missions));
  EXPECT_FALSE(canOverwriteMission(0, missions));
  EXPECT_TRUE(canOverwriteMission(1, missions));
  EXPECT_FALSE(canOverwriteMission(2, missions));
  EXPECT_FALSE(canOverwriteMission(std::nullopt, {}));
}

std::string readText(const fs::path& file) {
  // Binary mode compares the file byte for byte, with no newline translation.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A working root with its Context, the GUI's copy of the mission list and a configuration
// with an unsaved edit, as the editor leaves it.
struct SaveFixture {
  TempRoot root{"aerovant-save"};
  // Declared after root and before the copies below, because members are initialised in
  // declaration order and each step reads the one before it.
  Context context{root.path()};
  std::vector<MissionMetadata> missions = context.getMissions().missions;
  std::optional<std::uint64_t> loaded = context.getMissions().currentIndex;
  Config config = context.config;

  SaveFixture() {
    config.drone().mass += 0.25;
    // Without updateModified the edit would not count as unsaved, and the tests that expect
    // isModified to stay true after a failed save would have nothing to check.
    config.updateModified();
  }
  MissionSaveTarget target() { return {missions, loaded}; }
  Result<std::size_t> save(const std::string& name, const std::string& fileName, bool overwrite) {
    // The description is derived from the name, so "Alpha survey" is stored as "about Alpha
    // survey".
    return saveMissionConfiguration(context, config, target(), name, "about " + name, fileName, overwrite);
  }
  // Every file below the root except the runtime log.
  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root.path())) {
      if (e.is_regular_file() && e.path().filename() != "runtime.log") out.push_back(e.path());
    }
    // Directory iteration order is unspecified, so snapshots are sorted before being compared.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(MissionSave, NewMissionIsWrittenAppendedAndLoaded) {
  SaveFixture f;
  ASSERT_TRUE(f.config.isModified());
  const std::size_t before = f.missions.size();
  const auto saved = f.save("Alpha survey", "alpha", false);
  ASSERT_TRUE(saved) << saved.error();
  const fs::path file = f.root.path() / "missions" / "alpha.json";
  ASSERT_TRUE(fs::is_regular_file(file));
  // The new entry is appended, so its index equals the old size. With one start-up mission, the
  // saved index is 1.
  EXPECT_EQ(saved.value(), before);
  ASSERT_EQ(f.missions.size(), before + 1);
  EXPECT_EQ(f.loaded, std::optional<std::uint64_t>(before));
  const MissionMetadata& entry = f.missions.back();
  EXPECT_EQ(entry.path, file);
  EXPECT_EQ(entry.mission_name, "Alpha survey");
  EXPECT_EQ(entry.description, "about Alpha survey");
  EXPECT_EQ(entry.version, "0.2.2");
  EXPECT_TRUE(std::regex_match(entry.mission_id, std::regex("[0-9a-f-]{36}")));
  EXPECT_TRUE(std::regex_match(entry.dateTime, std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")));
  EXPECT_TRUE(entry.overwritable);
  // The save updates the Context's list along with the fixture's copy, and the two must match.
  EXPECT_EQ(f.missions, f.context.getMissions().missions);
  // The configuration is committed under the new mission and the file holds the edit.
  EXPECT_FALSE(f.config.isModified());
  EXPECT_EQ(f.config.getMissionMetadata().mission_id, entry.mission_id);
  Config reread;
  ASSERT_TRUE(reread.loadFromFile(file));
  EXPECT_EQ(reread.drone().mass, f.config.drone().mass);
  const auto doc = readJsonFile(file);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc.value()["metadata"]["mission_id"], entry.mission_id);
}

TEST(MissionSave, OverwriteKeepsThePathAndTheIdentifier) {
  SaveFixture f;
  ASSERT_TRUE(f.save("First", "beta", false));
  const MissionMetadata first = f.missions[*f.loaded];
  const std::size_t count = f.missions.size();
  f.config.drone().mass += 0.5;
  f.config.updateModified();
  // With overwrite set, the file name is ignored and the loaded entry's path is written. The check
  // at 473 confirms that no file named after the argument appears.
  const auto saved = f.save("Second", "ignored-name", true);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(f.missions.size(), count);
  const MissionMetadata& entry = f.missions[saved.value()];
  EXPECT_EQ(entry.path, first.path);
  EXPECT_EQ(entry.mission_id, first.mission_id);
  EXPECT_EQ(entry.mission_name, "Second");
  EXPECT_EQ(entry.description, "about Second");
  EXPECT_FALSE(fs::exists(f.root.path() / "missions" / "ignored-name.json"));
  Config reread;
  ASSERT_TRUE(reread.loadFromFile(first.path));
  EXPECT_EQ(reread.drone().mass, f.config.drone().mass);
  EXPECT_FALSE(f.config.isModified());
}

TEST(MissionSave, UnsafeNamesAreRefusedAndNothingIsWritten) {
  for (const std::string name : {"", ".", "..", ".hidden", "../escape", "../../tmp/evil", "a..b", "sub/name",
                                 "/tmp/abs", "sub\\name"}) {
    SCOPED_TRACE(name);
    SaveFixture f;
    const auto files = f.files();
    const auto missions = f.missions;
    const auto loaded = f.loaded;
    const Config config = f.config;
    const auto saved = f.save("Unsafe", name, false);
    ASSERT_FALSE(saved);
    // Even a refused name yields "Error writing to <missions>/<name>.json: " as a prefix. rfind
    // from position 0 is a starts-with test.
    EXPECT_EQ(saved.error().rfind("Error writing to " + (f.root.path() / "missions" / (name + ".json")).string() + ": ", 0),
              0u)
        << saved.error();
    EXPECT_EQ(f.files(), files);
    EXPECT_EQ(f.missions, missions);
    EXPECT_EQ(f.loaded, loaded);
    EXPECT_EQ(f.config.metadata, config.metadata);
    EXPECT_TRUE(f.config.isModified());
  }
}

TEST(MissionSave, FailedWriteChangesNothing) {
  SaveFixture f;
  ASSERT_TRUE(f.save("Gamma", "gamma", false));
  f.config.drone().mass += 0.5;
  f.config.updateModified();
  const Config edited = f.config;
  const auto missions = f.missions;
  const auto loaded = f.loaded;

  // A new mission on an existing file is refused, never replaces it.
  const fs::path gamma = f.root.path() / "missions" / "gamma.json";
  const std::string content = readText(gamma);
  // Captures error-level log lines so the refusal's log message can be counted once.
  testing::LogCapture log(spdlog::level::err);
  const auto exists = f.save("Gamma again", "gamma", false);
  ASSERT_FALSE(exists);
  EXPECT_EQ(exists.error(), "Error writing to " + gamma.string() + ": File already exists");
  EXPECT_EQ(log.count("error|[Context] Failed to write new configuration to file " + gamma.string() +
                      " (overwrite = false), with error: File already exists"),
            1u);
  EXPECT_EQ(readText(gamma), content);

  // An overwrite whose file cannot be replaced (a folder stands in its place).
  fs::remove(gamma);
  // A non-empty folder at the mission's path makes the overwrite's replacement fail.
  fs::create_directories(gamma / "inside");
  // The empty file name does not matter here, because an overwrite takes its path from the loaded
  // entry.
  const auto blocked = f.save("Gamma blocked", "", true);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().rfind("Error writing to " + gamma.string() + ": ", 0), 0u) << blocked.error();

  // Everything as before the two attempts: the list entry, the loaded index, the metadata, the
  // committed configuration and the unsaved edit.
  EXPECT_EQ(f.missions, missions);
  EXPECT_EQ(f.loaded, loaded);
  EXPECT_EQ(f.config.metadata, edited.metadata);
  EXPECT_TRUE(f.config.isModified());
  EXPECT_EQ(f.config.drone().mass, edited.drone().mass);
  EXPECT_EQ(f.config.document, edited.document);
  // Resetting returns the mass to the value committed by the first save, which shows that neither
  // failed attempt committed the edit.
  f.config.resetToCommitted();
  EXPECT_EQ(f.config.drone().mass, edited.committed.drone.mass);
  EXPECT_NE(f.config.drone().mass, edited.drone().mass);
}

TEST(MissionSave, WithoutALoadedMissionOnlySaveAsNewWorks) {
  SaveFixture f;
  // With no loaded index, the overwrite is refused before any file is touched.
  f.loaded.reset();
  const auto files = f.files();
  const auto overwrite = f.save("Nothing loaded", "x", true);
  ASSERT_FALSE(overwrite);
  EXPECT_EQ(overwrite.error(), "There is no loaded mission to overwrite; save the configuration as a new mission instead.");
  EXPECT_EQ(f.files(), files);
  EXPECT_TRUE(f.config.isModified());
  const auto saved = f.save("Fresh", "fresh", false);
  ASSERT_TRUE(saved) << saved.error();
  // A save as new makes its returned index the loaded one.
  EXPECT_EQ(f.loaded, std::optional<std::uint64_t>(saved.value()));
  EXPECT_TRUE(fs::is_regular_file(f.root.path() / "missions" / "fresh.json"));
}

}  // namespace
}  // namespace aerovant::gui
