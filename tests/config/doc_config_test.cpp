/*
 * Tests the Config type, which builds a built-in parameter set and a JSON document, loads and
 * writes files, and tracks edits. current holds the live parameters, committed the last accepted
 * ones, and document the JSON last loaded or built. modified is a cached flag that only
 * updateModified refreshes. The cases also compare the shipped resources/config.json byte for byte
 * with what the program writes.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "config/config.hpp"
#include "config/sections/flight_manager_section.hpp"
#include "config/sections/estimator_section.hpp"
#include "config/sections/mission_section.hpp"
#include "core/exceptions.hpp"
#include "doc_test_support.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LogText;
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

// Replaces the generated id with a fixed one, so documents built in different cases compare equal.
MissionMetadata fixedMetadata(const fs::path& path) {
  MissionMetadata m = makeDefaultMissionMetadata(path);
  m.mission_id = "00000000-0000-4000-8000-000000000000";
  return m;
}

// Without metadata nothing is built: the document stays null, and both parameter sets hold member
// defaults.
TEST(DocConfig, DefaultConstructionHoldsMemberDefaults) {
  const Config c;
  EXPECT_FALSE(c.modified);
  EXPECT_TRUE(c.document.is_null());
  ASSERT_TRUE(std::holds_alternative<MissionMetadata>(c.metadata));
  EXPECT_EQ(std::get<MissionMetadata>(c.metadata), MissionMetadata{});
  EXPECT_EQ(c.current, ConfigParameters{});
  EXPECT_EQ(c.committed, ConfigParameters{});
  EXPECT_EQ(c.getBarometer(), BarometerParams{});
}

// Building from metadata fills document from buildConfigDocument and starts with committed equal
// to current, so nothing reads as modified.
TEST(DocConfig, BuiltInConfiguration) {
  const MissionMetadata md = fixedMetadata("/r/resources/config.json");
  const Config c(md);
  EXPECT_FALSE(c.modified);
  EXPECT_EQ(c.getMissionMetadata(), md);
  EXPECT_EQ(c.document, buildConfigDocument(md, c.current));
  EXPECT_EQ(c.committed, c.current);

  EXPECT_EQ(c.flightManager().rules, builtInPolicyRules());
  EXPECT_EQ(c.flightManager().event_rules, builtInEventRules());
  EXPECT_FALSE(c.flightManager().gps_required);
  const ControllerParams& k = c.controller();
  EXPECT_EQ(k.position.kp, Eigen::Vector3d(2, 2, 4));
  EXPECT_EQ(k.velocity.ki, Eigen::Vector3d(0.5, 0.5, 1));
  EXPECT_EQ(k.attitude.kd, Eigen::Vector3d(0, 0, 0.1));
  EXPECT_EQ(k.attitude.max_integral, 2 * std::numbers::pi);
  EXPECT_EQ(k.ang_vel.kp, Eigen::Vector3d(0.1, 0.1, 0.05));
  EXPECT_EQ(k.ang_vel.max_integral, std::numbers::pi / 2);
  EXPECT_EQ(k.ang_vel.mode, msg::PIDMode::P);
  EXPECT_EQ(k.ang_vel.tau, 0.1);
  EXPECT_EQ(c.mission().waypoints, makeDefaultMission());
  EXPECT_EQ(c.mission().waypoint_behaviour.nominal_speed, 3.0);
  EXPECT_EQ(c.mission().waypoint_behaviour.clearance_margin, 2.0);
  ASSERT_TRUE(c.mission().rtl_behaviour.home_position.has_value());
  // Home and start heights are those the file readers derive from the body size.
  EXPECT_EQ(*c.mission().rtl_behaviour.home_position, Eigen::Vector3d(0, 0, kRtlHomeHeight));
  EXPECT_EQ(c.initialState().position.head<2>(), Eigen::Vector2d::Zero());
  EXPECT_LT(c.initialState().position.z(), kRtlHomeHeight);
  EXPECT_EQ(c.getEstimator().initial_position_estimate, Eigen::Vector3d(0, 0, kGroundOffsetZ));
}

// Exactly these thirteen top-level keys, with the metadata block written in full, including an
// empty dateTime.
TEST(DocConfig, BuiltInDocumentHasExactlyTheSections) {
  const Config c(fixedMetadata("x.json"));
  std::set<std::string> keys;
  for (const auto& [key, value] : c.document.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"battery", "controller", "drone", "estimator", "flight_manager", "general",
                                         "initial_state", "metadata", "mission", "monitor", "rate", "sensors",
                                         "wind_regions"}));
  EXPECT_EQ(c.document["metadata"],
            json({{"mission_name", "Internal Backup Default"}, {"mission_id", "00000000-0000-4000-8000-000000000000"},
                  {"version", "0.2.2"}, {"description", "Default backup configuration, presenting an example selection of parameters"},
                  {"dateTime", ""}}));
}

// The built-in configuration written by the program reads back to the same parameters.
TEST(DocConfig, BuiltInRoundTripThroughAFile) {
  // The write must load back with no log output at all, so no key may be missing or out of range.
  ScratchDir dir;
  const Config builtIn(fixedMetadata(dir / "config.json"));
  ASSERT_TRUE(builtIn.writeToFile(dir / "config.json").ok());
  Config loaded;
  LogText log;
  ASSERT_TRUE(loaded.loadFromFile(dir / "config.json").ok());
  EXPECT_EQ(log.text(), "") << "a file the program wrote must read without warnings";
  EXPECT_TRUE(loaded.current == builtIn.current);
  EXPECT_EQ(loaded.document, builtIn.document);
  // Writing what was read gives the same bytes, and so does committing it again.
  loaded.setMetadata(builtIn.getMissionMetadata());
  loaded.commit();
  EXPECT_EQ(dumpJsonText(loaded.document), readText(dir / "config.json"));
}

// Both a missing file and a truncated one must fail without touching the document, the parameters,
// the metadata, or the modified flag set just before.
TEST(DocConfig, LoadFailureLeavesEverythingAsItWas) {
  ScratchDir dir;
  Config c(fixedMetadata("a.json"));
  c.drone().mass = 3.0;
  c.updateModified();
  const Config before = c;
  writeText(dir / "broken.json", "{\"general\": ");
  for (const fs::path& p : {dir / "missing.json", dir / "broken.json"}) {
    auto r = c.loadFromFile(p);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error() == "Invalid file stream" || r.error().rfind("Error fetching file to json: ", 0) == 0) << r.error();
    EXPECT_EQ(c.document, before.document);
    EXPECT_TRUE(c.current == before.current);
    EXPECT_EQ(c.metadata, before.metadata);
    EXPECT_TRUE(c.modified);
  }
}

// A successful load takes parameters from the file, clears modified, and leaves committed equal to
// current. The file's mission_name is not adopted.
TEST(DocConfig, LoadClearsModifiedAndKeepsMetadata) {
  ScratchDir dir;
  writeText(dir / "m.json", R"({"metadata": {"mission_name": "file"}, "battery": {"capacity": 4000.0}})");
  Config c(fixedMetadata("a.json"));
  c.battery().capacity = 1.0;
  c.updateModified();
  ASSERT_TRUE(c.loadFromFile(dir / "m.json").ok());
  EXPECT_FALSE(c.modified);
  EXPECT_FALSE(c.updateModified());
  EXPECT_EQ(c.getBattery().capacity, 4000.0);
  EXPECT_EQ(c.getMissionMetadata().mission_name, "Internal Backup Default");
}

// Waypoint comparison tolerates small changes: a yaw shift of 1e-7 still compares equal, while
// 1e-3 does not. The test also expects a change to rtl nominal_speed alone not to set the flag.
// After the mass edit the flag stays false until updateModified recomputes it.
TEST(DocConfig, ModifiedFollowsTheBlockEquality) {
  Config c(fixedMetadata("a.json"));
  ASSERT_FALSE(c.mission().waypoints.empty());
  c.mission().waypoints[0].yaw += 1e-7;
  EXPECT_FALSE(c.updateModified());
  c.mission().waypoints[0].yaw += 1e-3;
  EXPECT_TRUE(c.updateModified());
  EXPECT_TRUE(c.modified);
  c.resetToCommitted();
  c.mission().rtl_behaviour.nominal_speed += 1.0;
  EXPECT_FALSE(c.updateModified());
  c.drone().mass += 0.1;
  EXPECT_FALSE(c.modified) << "the flag is a cached result until updateModified";
  EXPECT_TRUE(c.updateModified());
}

// resetToCommitted copies committed back over every section, wind regions included. It does not
// rebuild document, so the added key survives.
TEST(DocConfig, ResetRestoresEverySectionButNotTheDocument) {
  Config c(fixedMetadata("a.json"));
  const Config before = c;
  c.mission().waypoints.clear();
  c.windRegions().push_back(WindRegion{});
  c.general().gui_enabled = false;
  c.rate().imu = 7;
  c.document["extra"] = 1;
  c.updateModified();
  c.resetToCommitted();
  EXPECT_FALSE(c.modified);
  EXPECT_TRUE(c.current == before.current);
  EXPECT_EQ(c.windRegions(), before.windRegions());
  EXPECT_EQ(c.document["extra"], 1);
}

// Until a commit, writeToFile writes the loaded document as read, keeping keys the program does
// not know. After commit the file is rebuilt from metadata and current, and those keys are gone.
TEST(DocConfig, WriteGivesTheLoadedDocumentUntilACommit) {
  ScratchDir dir;
  writeText(dir / "in.json", R"({"custom_key": {"kept": true}, "metadata": {"mission_name": "x"}})");
  Config c;
  ASSERT_TRUE(c.loadFromFile(dir / "in.json").ok());
  ASSERT_TRUE(c.writeToFile(dir / "out.json").ok());
  EXPECT_EQ(json::parse(readText(dir / "out.json"))["custom_key"], json({{"kept", true}}));
  c.commit();
  ASSERT_TRUE(c.writeToFile(dir / "out.json").ok());
  const json written = json::parse(readText(dir / "out.json"));
  EXPECT_FALSE(written.contains("custom_key"));
  EXPECT_EQ(written, buildConfigDocument(c.metadata, c.current));
}

// With run metadata held, commit writes the run keys and no description. getMissionMetadata then
// throws instead of returning a default.
TEST(DocConfig, RunMetadataCommitWritesRunKeys) {
  Config c(fixedMetadata("a.json"));
  RunMetadata run;
  run.run_number = 4;
  run.run_id = "rid";
  run.modified_from_mission = true;
  c.setMetadata(run);
  c.commit();
  const json& md = c.document["metadata"];
  EXPECT_EQ(md["run_number"], 4);
  EXPECT_EQ(md["run_id"], "rid");
  EXPECT_EQ(md["modified_from_mission"], true);
  EXPECT_FALSE(md.contains("description"));
  EXPECT_THROW((void)c.getMissionMetadata(), exceptions::LogicError);
}

// A copy must not share waypoints, wind regions, or the document with the original.
TEST(DocConfig, CopyIsIndependent) {
  Config a(fixedMetadata("a.json"));
  Config b = a;
  b.mission().waypoints.clear();
  b.windRegions().push_back(WindRegion{});
  b.document["x"] = 1;
  EXPECT_FALSE(a.mission().waypoints.empty());
  EXPECT_TRUE(a.windRegions().empty());
  EXPECT_FALSE(a.document.contains("x"));
}

// dumpJsonText indents by four spaces and writes whole numbers with ".0", so the position vector
// appears as a plain array.
TEST(DocConfigDocument, InitialStateIsWrittenAsAnArray) {
  ConfigParameters p;
  p.initialState.position = Eigen::Vector3d(1.5, -2, 0);
  const json doc = buildConfigDocument(MissionMetadata{}, p);
  EXPECT_EQ(dumpJsonText(doc["initial_state"]), "[\n    1.5,\n    -2.0,\n    0.0\n]");
}

// A number, a string, an array, and null all parse like an empty object: every section takes its
// key defaults. Those key defaults differ from the member defaults of ConfigParameters.
TEST(DocConfigDocument, DocumentsThatAreNotObjectsGiveSectionDefaults) {
  LogText log;
  const ConfigParameters fromEmpty = parseConfigParameters(json::object());
  for (const json& doc : {json(42), json("text"), json::array({1, 2}), json()}) {
    EXPECT_TRUE(parseConfigParameters(doc) == fromEmpty) << doc.dump();
  }
  EXPECT_FALSE(fromEmpty == ConfigParameters{}) << "key defaults differ from member defaults";
}

// The shipped resources/config.json is the built-in configuration exactly as the program writes it,
// with an empty mission_id: every working root made from it gives it an id of its own at its first
// start. Set AEROVANT_REGENERATE_RESOURCES=1 to rewrite it after a deliberate change of the built-in
// values.
TEST(DocConfigResources, ShippedDefaultFileIsTheBuiltInConfigurationWithoutAnId) {
  // The id is cleared because each working root is given its own at first start.
  const fs::path file = fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json";
  MissionMetadata md = makeDefaultMissionMetadata(file);
  md.mission_id.clear();
  // Regeneration runs only when the variable is exactly "1". The comparison below then checks what
  // was just written.
  if (const char* regen = std::getenv("AEROVANT_REGENERATE_RESOURCES"); regen != nullptr && std::string(regen) == "1") {
    ASSERT_TRUE(Config(md).writeToFile(file).ok());
  }
  EXPECT_EQ(readText(file), dumpJsonText(Config(md).document));
}

}  // namespace
}  // namespace aerovant
