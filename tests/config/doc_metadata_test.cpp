/*
 * Checks readMissionMetadata and readRunMetadata on real files, plus the pure parse, write and
 * default helpers. Reading fills in what the file lacks, such as a name taken from the file stem.
 * A missing or empty id inside an existing metadata object gets a fresh version-4 UUID, written
 * back once in the program's own format. A file with no metadata gets a generated id and is left
 * untouched. A failed write-back is only logged, and wrongly typed members give an error with a
 * fixed prefix while the file stays as it was.
 */
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "config/json_file.hpp"
#include "config/metadata.hpp"
#include "doc_test_support.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LogText;
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

// 8-4-4-4-12 lower-case hex digits, version 4, RFC 4122 variant.
bool looksLikeUuid(const std::string& text) {
  // 36 characters are 32 hex digits plus four hyphens.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Hyphens close the 8-, 4-, 4- and 4-digit groups at indexes 8, 13, 18 and 23. Every other
    // place must be a lower-case hex digit, so upper-case text is rejected.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Index 14 opens the third group and holds the version digit; index 19 opens the fourth, whose
  // variant bits 10 allow only 8, 9, a or b.
  return text[14] == '4' && std::string("89ab").find(text[19]) != std::string::npos;
}

// Defaults are the stem "alpha", version "unknown", a generated id, empty dateTime and
// overwritable true. The byte-for-byte check shows the generated id was not written into the file.
TEST(DocMissionMetadata, FileWithoutMetadataIsNamedAfterItAndLeftAlone) {
  ScratchDir dir;
  const fs::path file = dir / "alpha.json";
  writeText(file, R"({"general": {}})");
  LogText log;
  auto m = readMissionMetadata(file);
  ASSERT_TRUE(m.ok()) << m.error();
  EXPECT_EQ(m.value().mission_name, "alpha");
  EXPECT_EQ(m.value().version, "unknown");
  EXPECT_TRUE(looksLikeUuid(m.value().mission_id));
  EXPECT_EQ(m.value().dateTime, "");
  EXPECT_EQ(m.value().path, file);
  EXPECT_TRUE(m.value().overwritable);
  EXPECT_EQ(readText(file), R"({"general": {}})");
  EXPECT_TRUE(log.contains("warning [Config] No mission metadata found. Loading default with generated id"));
}

// An absent and an empty mission_id both count as missing. Each case gets its own folder and log,
// so the repair message is counted exactly once per file.
TEST(DocMissionMetadata, MissingOrEmptyIdIsRepairedOnceThenStable) {
  for (const char* metadata : {R"({"mission_name": "Lake", "dateTime": "2024-01-01_10-00-00"})",
                               R"({"mission_name": "Lake", "mission_id": "", "dateTime": "2024-01-01_10-00-00"})"}) {
    ScratchDir dir;
    const fs::path file = dir / "lake.json";
    writeText(file, std::string(R"({"extra": [1, 2], "metadata": )") + metadata + "}");
    LogText log;
    auto first = readMissionMetadata(file);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_TRUE(looksLikeUuid(first.value().mission_id));
    EXPECT_EQ(first.value().mission_name, "Lake");
    EXPECT_EQ(log.count("[Config] Mission config " + file.string() + " is missing 'id'. Generating new one, writing back."),
              1u);
    const std::string repaired = readText(file);
    // Written back whole in the program's own format: other members survive, keys sorted.
    EXPECT_EQ(repaired, dumpJsonText(json::parse(repaired)));
    EXPECT_EQ(json::parse(repaired)["extra"], json({1, 2}));

    // The second read finds the written id, so it returns the same value, rewrites nothing and
    // logs no second repair.
    auto second = readMissionMetadata(file);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value().mission_id, first.value().mission_id);
    EXPECT_EQ(readText(file), repaired);
    EXPECT_EQ(log.count("is missing 'id'"), 1u);
  }
}

TEST(DocMissionMetadata, FailedRepairIsLoggedAndTheIdStillGiven) {
  // The test needs a folder the process cannot change; root ignores mode bits, so the test is
  // skipped there.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  ScratchDir dir;
  const fs::path file = dir / "ro" / "m.json";
  writeText(file, R"({"metadata": {"mission_name": "x"}})");
  // Read and search rights alone let the file be read but forbid creating or renaming entries in
  // the folder, and the repair write is expected to fail.
  fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  LogText log;
  auto m = readMissionMetadata(file);
  // Write rights come back right after the read, before any ASSERT can end the test, so the
  // scratch folder can still be removed.
  fs::permissions(dir / "ro", fs::perms::owner_all);
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(looksLikeUuid(m.value().mission_id));
  EXPECT_TRUE(log.contains("error [Config] Failed to update mission config " + file.string() +
                           " with new id: Invalid file stream"));
  EXPECT_EQ(readText(file), R"({"metadata": {"mission_name": "x"}})");
}

// content is written as is and must be unchanged afterwards; errorPrefix separates a parse failure
// of the file from a wrongly typed metadata member.
struct BadMetadataCase {
  const char* name;
  const char* content;
  const char* errorPrefix;
};

class DocMissionMetadataErrors : public ::testing::TestWithParam<BadMetadataCase> {};

TEST_P(DocMissionMetadataErrors, GiveAnErrorTextAndLeaveTheFile) {
  ScratchDir dir;
  const fs::path file = dir / "bad.json";
  writeText(file, GetParam().content);
  auto m = readMissionMetadata(file);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().rfind(GetParam().errorPrefix, 0), 0u) << m.error();
  EXPECT_EQ(readText(file), GetParam().content);
}

// A numeric version, a null name, an object id, or metadata that is an array or a string gives the
// extraction prefix. Text that does not parse gives readJsonFile's fetching prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocMissionMetadataErrors,
    ::testing::Values(BadMetadataCase{"VersionNumber", R"({"metadata": {"version": 2}})", "Error while extracting metadata: "},
                      BadMetadataCase{"NameNull", R"({"metadata": {"mission_name": null}})", "Error while extracting metadata: "},
                      BadMetadataCase{"MetadataArray", R"({"metadata": [1]})", "Error while extracting metadata: "},
                      BadMetadataCase{"MetadataString", R"({"metadata": "m"})", "Error while extracting metadata: "},
                      BadMetadataCase{"IdObject", R"({"metadata": {"mission_id": {}}})", "Error while extracting metadata: "},
                      BadMetadataCase{"Truncated", R"({"metadata": {"mission_id": "ab)", "Error fetching file to json: "},
                      BadMetadataCase{"Empty", "", "Error fetching file to json: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocMissionMetadata, MissingFileIsInvalidStream) {
  ScratchDir dir;
  EXPECT_EQ(readMissionMetadata(dir / "none.json").error(), "Invalid file stream");
}

// A top-level value that is not an object is no error: the defaults are named after the stem, and
// the file is not rewritten.
TEST(DocMissionMetadata, DocumentThatIsNotAnObjectGetsDefaults) {
  ScratchDir dir;
  writeText(dir / "n.json", "42");
  auto m = readMissionMetadata(dir / "n.json");
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m.value().mission_name, "n");
  EXPECT_EQ(readText(dir / "n.json"), "42");
}

// The run's path is the folder holding config_used.json, and mission_name falls back to the file
// stem because the metadata names no mission.
TEST(DocRunMetadata, ReadTwiceGivesTheSameRunIdAndFolderAsPath) {
  ScratchDir dir;
  const fs::path folder = dir / "run_007_2024-01-01_10-00-00";
  writeText(folder / "config_used.json", R"({"metadata": {"run_number": 7, "modified_from_mission": true}})");
  auto first = readRunMetadata(folder / "config_used.json");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value().path, folder);
  EXPECT_EQ(first.value().mission_name, "config_used");
  EXPECT_EQ(first.value().run_number, 7u);
  EXPECT_TRUE(first.value().modified_from_mission);
  EXPECT_FALSE(first.value().summary.has_value());
  // The text after the first read is kept so the second read can be shown to write nothing more.
  const std::string repaired = readText(folder / "config_used.json");
  auto second = readRunMetadata(folder / "config_used.json");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value().run_id, first.value().run_id);
  EXPECT_EQ(readText(folder / "config_used.json"), repaired);
}

// Without any metadata the run gets "unknown_mission", an empty mission id, run number 0 and a
// generated run id, and the file is not rewritten.
TEST(DocRunMetadata, WithoutMetadataGetsUnknownMission) {
  ScratchDir dir;
  writeText(dir / "r" / "config_used.json", "{}");
  auto r = readRunMetadata(dir / "r" / "config_used.json");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().mission_name, "unknown_mission");
  EXPECT_EQ(r.value().mission_id, "");
  EXPECT_EQ(r.value().run_number, 0u);
  EXPECT_TRUE(looksLikeUuid(r.value().run_id));
  EXPECT_EQ(readText(dir / "r" / "config_used.json"), "{}");
}

TEST(DocRunMetadata, RunNumberConversions) {
  struct Case {
    const char* value;
    std::optional<std::uint64_t> expected;
  };
  // run_number accepts integers from 0 to 2^64-1, booleans as 1 or 0, and non-negative doubles cut
  // toward zero (7.9 gives 7). Negatives, -0.5, 1e30 (beyond 64 bits), strings and null are
  // errors. Each case sets run_id, so only the number is at issue.
  const Case cases[] = {{"12", 12},        {"true", 1},         {"false", 0},
                        {"7.9", 7},        {"18446744073709551615", 18446744073709551615ull},
                        {"-3", std::nullopt}, {"1e30", std::nullopt}, {"-0.5", std::nullopt},
                        {"\"7\"", std::nullopt}, {"null", std::nullopt}};
  for (const auto& c : cases) {
    ScratchDir dir;
    writeText(dir / "config_used.json",
              std::string(R"({"metadata": {"run_id": "r", "run_number": )") + c.value + "}}");
    auto r = readRunMetadata(dir / "config_used.json");
    ASSERT_EQ(r.ok(), c.expected.has_value()) << c.value;
    if (c.expected) {
      EXPECT_EQ(r.value().run_number, *c.expected) << c.value;
    } else {
      EXPECT_EQ(r.error().rfind("Error while extracting used run metadata: ", 0), 0u) << r.error();
    }
  }
}

// modified_from_mission must be a boolean; unlike run_number, the number 1 is not taken as true.
TEST(DocRunMetadata, ModifiedFlagOfWrongTypeIsAnError) {
  ScratchDir dir;
  writeText(dir / "config_used.json", R"({"metadata": {"run_id": "r", "modified_from_mission": 1}})");
  auto r = readRunMetadata(dir / "config_used.json");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("Error while extracting used run metadata: ", 0), 0u);
}

// Every field gets a non-default value, the largest run number included, so the equality after the
// round trip covers each one. description stays unset and must not appear as a member.
TEST(DocRunMetadata, WriteThenParseGivesEveryFieldBack) {
  RunMetadata run;
  run.path = "/somewhere/run_003_2024-02-02_02-02-02";
  run.mission_name = "Harbour \xc3\xa9";
  run.mission_id = "mid";
  run.modified_from_mission = true;
  run.version = "0.2.2";
  run.dateTime = "2024-02-02_02-02-02";
  run.run_number = 18446744073709551615ull;
  run.run_id = "rid";
  json doc;  // null: becomes an object
  writeRunMetadata(doc, run);
  EXPECT_FALSE(doc["metadata"].contains("description"));
  // Parsing takes the file inside the run folder and gives back the folder, which is why the
  // result equals run.path.
  auto back = parseRunMetadata(doc, run.path / "config_used.json");
  EXPECT_EQ(back, run);
}

// Writing replaces only its own members: author survives and the number under mission_name becomes
// the string. A metadata member that is not an object is replaced by one.
TEST(DocMissionMetadata, WriteKeepsOtherMetadataMembersAndReplacesWrongTypes) {
  MissionMetadata m;
  m.mission_name = "n";
  m.mission_id = "id";
  m.version = "v";
  m.description = "d";
  m.dateTime = "2024-01-01_00-00-00";
  json doc = {{"metadata", {{"author", "me"}, {"mission_name", 5}}}, {"general", json::object()}};
  writeMissionMetadata(doc, m);
  EXPECT_EQ(doc["metadata"], json({{"author", "me"}, {"mission_name", "n"}, {"mission_id", "id"}, {"version", "v"},
                                    {"description", "d"}, {"dateTime", "2024-01-01_00-00-00"}}));
  json notObject = {{"metadata", 3}};
  writeMissionMetadata(notObject, m);
  EXPECT_TRUE(notObject["metadata"].is_object());
  // Parsing fills path from its argument and sets overwritable, so m gets those values before the
  // comparison.
  m.path = "/x/m.json";
  m.overwritable = true;
  EXPECT_EQ(parseMissionMetadata(doc, m.path), m);
}

// Two calls give different ids, so each default builds its own UUID. It is not overwritable and
// keeps the path passed in.
TEST(DocMissionMetadata, BuiltInDefaultMetadata) {
  const auto a = makeDefaultMissionMetadata("/root/resources/config.json");
  const auto b = makeDefaultMissionMetadata("/root/resources/config.json");
  EXPECT_NE(a.mission_id, b.mission_id);
  EXPECT_TRUE(looksLikeUuid(a.mission_id));
  EXPECT_EQ(a.mission_name, "Internal Backup Default");
  EXPECT_EQ(a.version, "0.2.2");
  EXPECT_EQ(a.description, "Default backup configuration, presenting an example selection of parameters");
  EXPECT_EQ(a.dateTime, "");
  EXPECT_EQ(a.path, fs::path("/root/resources/config.json"));
  EXPECT_FALSE(a.overwritable);
}

}  // namespace
}  // namespace aerovant
