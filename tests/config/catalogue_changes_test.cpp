/*
 * Tests how a Context changes its run and mission catalogues, both on disk and in memory. The
 * areas covered are registering a run with saveUsedConfig, writing mission files with
 * writeConfiguration, confining mission names to the missions folder, and updating run summaries.
 * Each test gets a fresh scratch root whose resources/config.json is written in SetUp before the
 * Context is built, so the Context starts with that file as its only mission entry. newRun and
 * newMission only build metadata under that root and create nothing on disk. Failures are checked
 * through return values, the error text that is logged, and what is left on disk.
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

class CatalogueChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma expression creates the resources folder before its path reaches writeToFile.
    // Without it the write fails and the Context below would start from built-in parameters
    // instead of this file.
    ASSERT_TRUE(Config(makeDefaultMissionMetadata("x")).writeToFile((fs::create_directories(root / "resources"),
                                                                      root / "resources" / "config.json")).ok());
    ctx = std::make_unique<Context>(root);
  }
  // Releases the Context before the fixture's members, including the scratch directory, are
  // destroyed.
  void TearDown() override { ctx.reset(); }

  // Only builds a path and does not create the folder. For example, number 1 gives
  // runs/run_100_2025-01-01_12-00-00, because the "00" suffix is appended after the number.
  RunMetadata newRun(std::uint64_t number, const std::string& id) const {
    RunMetadata run;
    run.path = root / "runs" / ("run_" + std::to_string(number) + "00_2025-01-01_12-00-00");
    run.run_number = number;
    run.run_id = id;
    run.mission_name = "m";
    return run;
  }

  MissionMetadata newMission(const std::string& name) const {
    MissionMetadata md;
    // value() assumes the name is accepted; MissionNamesAreConfinedToTheMissionsFolder shows which
    // names are refused.
    md.path = ctx->missionPathForName(name).value();
    md.mission_name = name;
    md.mission_id = "id-" + name;
    md.version = "0.2.2";
    md.dateTime = "2025-01-01_12-00-00";
    return md;
  }

  ScratchDir dir;
  // root is initialised after dir because members initialise in declaration order, so dir must
  // stay declared above it. The path is made canonical so it compares exactly with the paths the
  // Context builds.
  fs::path root = fs::canonical(dir.path());
  std::unique_ptr<Context> ctx;
};

// saveUsedConfig creates the run folder, writes the committed document as config_used.json,
// appends the run to the catalogue and makes it the current run.
TEST_F(CatalogueChanges, SaveUsedConfigRegistersTheRun) {
  RunMetadata run = newRun(1, "r1");
  ctx->config.setMetadata(run);
  ctx->config.commit();
  ASSERT_TRUE(ctx->saveUsedConfig(run));
  EXPECT_EQ(ctx->currentRunPath, run.path);
  ASSERT_EQ(ctx->getRuns().size(), 1u);
  EXPECT_EQ(ctx->getRuns().back(), run);
  auto back = readRunMetadata(run.path / "config_used.json");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().run_id, "r1");
  EXPECT_EQ(readText(run.path / "config_used.json"), dumpJsonText(ctx->config.document));
}

TEST_F(CatalogueChanges, FolderMadeWithCreateRunFolderIsUsed) {
  RunMetadata run = newRun(2, "r2");
  ASSERT_TRUE(ctx->createRunFolder(run.path).ok());
  // After the folder is made, saveUsedConfig still accepts it even though it already exists.
  EXPECT_FALSE(ctx->createRunFolder(run.path).ok()) << "creation is exclusive";
  EXPECT_TRUE(ctx->saveUsedConfig(run));
}

TEST_F(CatalogueChanges, FailedRegistrationRemovesOnlyAFolderItCreated) {
  // Unserialisable document (invalid UTF-8): the write fails after the folder was made.
  ctx->config.document["metadata"]["mission_name"] = "bad \xff";
  // The run's folder does not exist before the call, so the folder that failed registration left
  // behind is the one saveUsedConfig itself made.
  RunMetadata fresh = newRun(3, "r3");
  const auto runsBefore = ctx->getRuns();
  const auto currentBefore = ctx->currentRunPath;
  EXPECT_FALSE(ctx->saveUsedConfig(fresh));
  EXPECT_FALSE(fs::exists(fresh.path));
  EXPECT_EQ(ctx->getRuns(), runsBefore);
  EXPECT_EQ(ctx->currentRunPath, currentBefore);

  // A folder that was there before (someone's files in it) survives a failed registration.
  RunMetadata existing = newRun(4, "r4");
  writeText(existing.path / "notes.txt", "keep me");
  EXPECT_FALSE(ctx->saveUsedConfig(existing));
  EXPECT_EQ(readText(existing.path / "notes.txt"), "keep me");
}

// An existing config_used.json blocks registration: the file keeps its bytes, the error is logged,
// and the run is not added.
TEST_F(CatalogueChanges, ConfigurationOfAnotherRunIsNeverOverwritten) {
  RunMetadata run = newRun(5, "r5");
  writeText(run.path / "config_used.json", "{\"metadata\": {\"run_id\": \"older\"}}");
  LogText log;
  EXPECT_FALSE(ctx->saveUsedConfig(run));
  EXPECT_EQ(readText(run.path / "config_used.json"), "{\"metadata\": {\"run_id\": \"older\"}}");
  EXPECT_TRUE(log.contains("error [Context] Failed to save configuration to " + (run.path / "config_used.json").string() +
                           ". Error: File already exists"));
  EXPECT_TRUE(ctx->getRuns().empty());
}

TEST_F(CatalogueChanges, MissionNamesAreConfinedToTheMissionsFolder) {
  // Refuses an empty name, dot names, separators of either kind, and absolute paths.
  for (const char* bad : {"", ".", "..", "a/b", "../escape", "/abs", "dir\\name"}) {
    EXPECT_FALSE(ctx->missionPathForName(bad).ok()) << bad;
  }
  // Spaces are allowed, and ".json" is appended even when the name already contains a dot, as
  // "v1.2" shows.
  EXPECT_EQ(ctx->missionPathForName("Lake loop").value(), root / "missions" / "Lake loop.json");
  EXPECT_EQ(ctx->missionPathForName("v1.2").value(), root / "missions" / "v1.2.json");
}

TEST_F(CatalogueChanges, NewMissionIsAppendedAndNeverReplacesAFile) {
  const auto before = ctx->getMissions();
  MissionMetadata md = newMission("lake");
  // When overwrite is false, the index argument (99 here) plays no part. The entry is appended at
  // the end, so the returned index equals the old entry count, and the current selection does not
  // move.
  auto index = ctx->writeConfiguration(md, 99, ctx->config, false);
  ASSERT_TRUE(index.ok()) << index.error();
  EXPECT_EQ(index.value(), before.missions.size());
  EXPECT_EQ(ctx->getMissions().missions.back().mission_id, "id-lake");
  EXPECT_TRUE(ctx->getMissions().missions.back().overwritable);
  EXPECT_EQ(ctx->getMissions().currentIndex, before.currentIndex);
  EXPECT_EQ(readText(md.path), dumpJsonText(ctx->config.document));

  // Same name again: refused, the first file stays.
  const std::string first = readText(md.path);
  LogText log;
  // The same name and path are refused with "File already exists". The catalogue keeps the single
  // entry added above.
  auto again = ctx->writeConfiguration(md, 0, ctx->config, false);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Error writing to " + md.path.string() + ": File already exists");
  EXPECT_TRUE(log.contains("error [Context] Failed to write new configuration to file " + md.path.string() +
                           " (overwrite = false), with error: File already exists"));
  EXPECT_EQ(readText(md.path), first);
  EXPECT_EQ(ctx->getMissions().missions.size(), before.missions.size() + 1);
}

TEST_F(CatalogueChanges, NewMissionPathsOutsideTheMissionsFolderAreRefused) {
  MissionMetadata md = newMission("x");
  // Refused paths are the default file, a path through "..", a subfolder, a wrong extension, names
  // with no stem before ".json", and a path outside the root.
  const std::vector<fs::path> paths = {root / "resources" / "config.json", root / "missions" / ".." / "evil.json",
                                       root / "missions" / "sub" / "x.json", root / "missions" / "x.txt",
                                       root / "missions" / ".json", root / "missions" / "...json",
                                       fs::path("/tmp/elsewhere.json")};
  for (const auto& p : paths) {
    md.path = p;
    auto r = ctx->writeConfiguration(md, 0, ctx->config, false);
    ASSERT_FALSE(r.ok()) << p;
    // rfind with position 0 checks that the error starts with this prefix.
    EXPECT_EQ(r.error().rfind("Error writing to " + p.string() + ": ", 0), 0u) << r.error();
  }
  EXPECT_FALSE(fs::exists(root / "evil.json"));
  // Only the default entry remains, so none of the refused writes added an entry.
  EXPECT_EQ(ctx->getMissions().missions.size(), 1u);
}

TEST_F(CatalogueChanges, OverwriteReplacesTheEntryInPlace) {
  MissionMetadata md = newMission("lake");
  const std::size_t index = ctx->writeConfiguration(md, 0, ctx->config, false).value();
  const auto currentBefore = ctx->getMissions().currentIndex;
  md.description = "edited";
  ctx->config.drone().mass = 2.5;
  ctx->config.setMetadata(md);
  ctx->config.commit();
  // With overwrite true and the index of this file's own entry, the file and the entry are
  // replaced in place, and the same index is returned.
  auto r = ctx->writeConfiguration(md, index, ctx->config, true);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), index);
  EXPECT_EQ(ctx->getMissions().missions[index].description, "edited");
  EXPECT_EQ(ctx->getMissions().currentIndex, currentBefore);
  Config reread;
  ASSERT_TRUE(reread.loadFromFile(md.path).ok());
  EXPECT_EQ(reread.getDrone().mass, 2.5);
}

TEST_F(CatalogueChanges, OverwriteOnlyThroughTheEntryOfThatFile) {
  MissionMetadata other = newMission("other");
  ASSERT_TRUE(ctx->writeConfiguration(other, 0, ctx->config, false).ok());
  const std::string defaultBefore = readText(root / "resources" / "config.json");
  MissionMetadata stray = newMission("stray");
  // Overwriting is only allowed through the entry whose path matches. Entry 0 points at the
  // default file and 42 is past the end, so neither write creates stray.json or touches the
  // default.
  EXPECT_FALSE(ctx->writeConfiguration(stray, 0, ctx->config, true).ok()) << "entry 0 is the default file";
  EXPECT_FALSE(ctx->writeConfiguration(stray, 42, ctx->config, true).ok()) << "no such entry";
  EXPECT_FALSE(fs::exists(stray.path));
  EXPECT_EQ(readText(root / "resources" / "config.json"), defaultBefore);
}

TEST_F(CatalogueChanges, UpdateRunSummaryFindsTheNewestEntryWithTheId) {
  // Two entries share the id "dup". The update should land on the later one, index 2, and leave
  // index 1 alone.
  ctx->runs = {newRun(1, "a"), newRun(2, "dup"), newRun(3, "dup")};
  RunMetadata withSummary = newRun(9, "dup");
  withSummary.summary = RunSummary{};
  withSummary.summary->complete = true;
  withSummary.summary->runtime_us = 5;
  ctx->updateRunSummary(withSummary);
  EXPECT_FALSE(ctx->runs[1].summary.has_value());
  ASSERT_TRUE(ctx->runs[2].summary.has_value());
  EXPECT_EQ(ctx->runs[2].summary->runtime_us, 5);
  EXPECT_EQ(ctx->runs[2].run_number, 3u) << "only the summary changes";

  const auto before = ctx->getRuns();
  // An id that no entry carries leaves the catalogue unchanged.
  ctx->updateRunSummary(newRun(1, "unknown"));
  EXPECT_EQ(ctx->getRuns(), before);

  // A run with no summary copies that emptiness over, which clears the summary stored at index 2.
  RunMetadata cleared = newRun(3, "dup");
  ctx->updateRunSummary(cleared);
  EXPECT_FALSE(ctx->runs[2].summary.has_value());
}

}  // namespace
}  // namespace aerovant
