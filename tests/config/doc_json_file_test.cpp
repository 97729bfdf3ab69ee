#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "config/json_file.hpp"
#include "doc_test_support.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LogText;
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

struct ReadCase {
  const char* name;
  std::string content;
  bool ok;
  const char* errorPrefix;
};

class DocJsonFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DocJsonFileRead, GivesValueOrErrorText) {
  const ReadCase& c = GetParam();
  ScratchDir dir;
  const fs::path file = dir / "file.json";
  writeText(file, c.content);
  auto result = readJsonFile(file);
  ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? result.value().dump() : result.error());
  if (!c.ok) {
    EXPECT_EQ(result.error().rfind(c.errorPrefix, 0), 0u) << result.error();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocJsonFileRead,
    ::testing::Values(ReadCase{"Empty", "", false, "Error fetching file to json: "},
                      ReadCase{"Truncated", "{\"general\": {\"gui_enabled\": fal", false, "Error fetching file to json: "},
                      ReadCase{"Comment", "// note\n{}", false, "Error fetching file to json: "},
                      ReadCase{"NotUtf8", "{\"name\": \"\xff\xfe\"}", false, "Error fetching file to json: "},
                      ReadCase{"TooDeep", std::string(1000, '[') + std::string(1000, ']'), false,
                               "Error fetching file to json: "},
                      ReadCase{"ObjectThenGarbage", "{\"a\": 1} trailing garbage {", true, ""},
                      ReadCase{"OnlyNumber", "42", true, ""},
                      ReadCase{"Utf8Text", "{\"name\": \"Flug \xc3\xbc" "ber dem See\"}", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocJsonFile, ReadsFirstValueOnly) {
  ScratchDir dir;
  writeText(dir / "a.json", "{\"a\": 1} {\"b\": 2}");
  auto result = readJsonFile(dir / "a.json");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), json({{"a", 1}}));
}

TEST(DocJsonFile, MissingFolderOrNotAFileIsInvalidStream) {
  ScratchDir dir;
  EXPECT_EQ(readJsonFile(dir / "missing.json").error(), "Invalid file stream");
  fs::create_directory(dir / "folder.json");
  EXPECT_EQ(readJsonFile(dir / "folder.json").error(), "Invalid file stream");
}

TEST(DocJsonFile, HugeFileIsRefusedWithoutReadingItAll) {
  ScratchDir dir;
  const fs::path file = dir / "huge.json";
  writeText(file, "");
  fs::resize_file(file, kMaxJsonFileBytes + 4096);  // sparse: cheap to make
  auto result = readJsonFile(file);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("larger than"), std::string::npos) << result.error();
}

TEST(DocJsonFile, WritesSortedFourSpaceUtf8WithoutFinalLineBreak) {
  ScratchDir dir;
  json doc;
  doc["zeta"] = 1;
  doc["alpha"] = {{"capacity", 5000.0}, {"name", "M\xc3\xbcnchen"}, {"list", {1, 2}}};
  ASSERT_TRUE(writeJsonFile(dir / "out.json", doc).ok());
  EXPECT_EQ(readText(dir / "out.json"),
            "{\n"
            "    \"alpha\": {\n"
            "        \"capacity\": 5000.0,\n"
            "        \"list\": [\n"
            "            1,\n"
            "            2\n"
            "        ],\n"
            "        \"name\": \"M\xc3\xbcnchen\"\n"
            "    },\n"
            "    \"zeta\": 1\n"
            "}");
}

TEST(DocJsonFile, WriteIntoMissingFolderCreatesNothing) {
  ScratchDir dir;
  auto result = writeJsonFile(dir / "nowhere" / "out.json", json::object());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Invalid file stream");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(DocJsonFile, FailedSerialisationKeepsTheOldFileWhole) {
  ScratchDir dir;
  const fs::path file = dir / "keep.json";
  writeText(file, "{\"precious\": true}");
  LogText log;
  auto result = writeJsonFile(file, json{{"name", "bad \xff utf8"}});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Error dumping json to file");
  EXPECT_TRUE(log.contains("error [Config] Exception thrown while saving to " + file.string() + ": "));
  EXPECT_EQ(readText(file), "{\"precious\": true}");
  EXPECT_EQ(testing::folderNames(dir.path()), std::vector<std::string>{"keep.json"});  // no temp file left
}

TEST(DocJsonFile, ReplacesExistingFileAndKeepsItsPermissions) {
  ScratchDir dir;
  const fs::path file = dir / "cfg.json";
  writeText(file, std::string(10000, ' ') + "{}");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(writeJsonFile(file, json{{"a", 1}}).ok());
  EXPECT_EQ(readText(file), "{\n    \"a\": 1\n}");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(testing::folderNames(dir.path()), std::vector<std::string>{"cfg.json"});
}

TEST(DocJsonFile, WritingThroughASymlinkKeepsTheLink) {
  ScratchDir dir;
  writeText(dir / "real.json", "{}");
  fs::create_symlink("real.json", dir / "link.json");
  ASSERT_TRUE(writeJsonFile(dir / "link.json", json{{"b", 2}}).ok());
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_EQ(readText(dir / "real.json"), "{\n    \"b\": 2\n}");
}

TEST(DocJsonFile, WritingOntoAFolderFails) {
  ScratchDir dir;
  fs::create_directory(dir / "taken.json");
  EXPECT_EQ(writeJsonFile(dir / "taken.json", json::object()).error(), "Invalid file stream");
  EXPECT_TRUE(fs::is_directory(dir / "taken.json"));
}

TEST(DocJsonFile, WriteThenReadGivesTheSameValue) {
  ScratchDir dir;
  const json doc = json::parse(R"({"n": -3, "u": 18446744073709551615, "d": 0.1, "e": 1e-300,
                                   "s": "\u00e9", "b": false, "z": null, "arr": [[], {}]})");
  ASSERT_TRUE(writeJsonFile(dir / "rt.json", doc).ok());
  auto back = readJsonFile(dir / "rt.json");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), doc);
}

}  // namespace
}  // namespace aerovant

namespace aerovant {
namespace {

TEST(DocJsonFile, NewFileWriteNeverReplaces) {
  testing::ScratchDir dir;
  const std::filesystem::path file = dir / "new.json";
  ASSERT_TRUE(writeNewJsonFile(file, nlohmann::json{{"a", 1}}).ok());
  EXPECT_EQ(testing::readText(file), "{\n    \"a\": 1\n}");
  auto again = writeNewJsonFile(file, nlohmann::json{{"a", 2}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "File already exists");
  EXPECT_EQ(testing::readText(file), "{\n    \"a\": 1\n}");
  EXPECT_EQ(testing::folderNames(dir.path()), std::vector<std::string>{"new.json"});
  EXPECT_EQ(writeNewJsonFile(dir / "missing" / "x.json", nlohmann::json::object()).error(), "Invalid file stream");
}

}  // namespace
}  // namespace aerovant
