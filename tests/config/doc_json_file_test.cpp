/*
 * Pins down readJsonFile, writeJsonFile and writeNewJsonFile using real files in a scratch folder.
 * It covers which texts parse and which give an error with a fixed prefix, and the exact layout of
 * written text. It also checks that failed writes leave the old file and no temporary names
 * behind, and which write targets (links, FIFOs, folders, devices) are refused. The last tests
 * swap the link and no-replace-rename calls held in detail::noReplaceCalls() for failing stubs,
 * restored by an RAII guard, so that the fallback paths of writeNewJsonFile run on any file
 * system.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/json_file.hpp"
#include "doc_test_support.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::isFifo;
using testing::LogText;
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

// One parse case. The name becomes the test-name suffix and content is written byte for byte. ok
// says whether parsing must succeed, and errorPrefix is what the error must begin with when it
// does not; successful cases carry an empty prefix that is never checked.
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
  // The streamed text shows the parsed value on an unexpected success and the error on an
  // unexpected failure, so a failing case explains itself.
  ASSERT_EQ(result.ok(), c.ok) << (result.ok() ? result.value().dump() : result.error());
  if (!c.ok) {
    // rfind starting at position 0 can only match at index 0, so it returns 0 exactly when the
    // error begins with the prefix; whatever follows the prefix is left free.
    EXPECT_EQ(result.error().rfind(c.errorPrefix, 0), 0u) << result.error();
  }
}

// An empty file, cut-off text, a comment, invalid UTF-8 bytes, 1000 nested arrays, trailing text
// and a second value each give the fetching prefix. One object followed only by whitespace, a bare
// top-level number and well-formed multi-byte UTF-8 text all parse.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocJsonFileRead,
    ::testing::Values(ReadCase{"Empty", "", false, "Error fetching file to json: "},
                      ReadCase{"Truncated", "{\"general\": {\"gui_enabled\": fal", false, "Error fetching file to json: "},
                      ReadCase{"Comment", "// note\n{}", false, "Error fetching file to json: "},
                      ReadCase{"NotUtf8", "{\"name\": \"\xff\xfe\"}", false, "Error fetching file to json: "},
                      ReadCase{"TooDeep", std::string(1000, '[') + std::string(1000, ']'), false,
                               "Error fetching file to json: "},
                      ReadCase{"ObjectThenGarbage", "{\"a\": 1} trailing garbage {", false,
                               "Error fetching file to json: "},
                      ReadCase{"TwoDocuments", "{\"a\": 1} {\"b\": 2}", false, "Error fetching file to json: "},
                      ReadCase{"ObjectThenWhiteSpace", "{\"a\": 1} \r\n\t\n", true, ""},
                      ReadCase{"OnlyNumber", "42", true, ""},
                      ReadCase{"Utf8Text", "{\"name\": \"Flug \xc3\xbc" "ber dem See\"}", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file and a folder with a .json name both fail with the same plain message, which
// carries no parse-error prefix.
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
  // Growing the empty file to 4096 bytes past kMaxJsonFileBytes gives a size over the limit while
  // holding no written data; the error only has to mention "larger than".
  fs::resize_file(file, kMaxJsonFileBytes + 4096);  // sparse: cheap to make
  auto result = readJsonFile(file);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("larger than"), std::string::npos) << result.error();
}

// The expected text fixes the output format. alpha comes before zeta although zeta was set first,
// indentation is four spaces, and 5000.0 keeps its decimal point. Multi-byte UTF-8 is written raw
// rather than as escape sequences, and no newline follows the closing brace.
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

// The exists check on the parent shows that the failed write did not create the missing folder on
// its way.
TEST(DocJsonFile, WriteIntoMissingFolderCreatesNothing) {
  ScratchDir dir;
  auto result = writeJsonFile(dir / "nowhere" / "out.json", json::object());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Invalid file stream");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// The string holds an invalid UTF-8 byte, so serialising it throws. The write must report the dump
// error, log the exception with the target path and leave the old bytes as they were. The folder
// listing then proves no temporary file is left.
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

// The old file is padded past 10000 bytes, so a write that did not truncate would leave trailing
// spaces. The new text must replace it entirely, keep mode 0640 (owner read and write, group read)
// and leave no second entry.
TEST(DocJsonFile, ReplacesExistingFileAndKeepsItsPermissions) {
  ScratchDir dir;
  const fs::path file = dir / "cfg.json";
  writeText(file, std::string(10000, ' ') + "{}");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(writeJsonFile(file, json{{"a", 1}}).ok());
  EXPECT_EQ(readText(file), "{\n    \"a\": 1\n}");
  // Masking with perms::all drops the set-id and sticky bits, so only the nine permission bits are
  // compared.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(testing::folderNames(dir.path()), std::vector<std::string>{"cfg.json"});
}

// The link must stay a link, with the new text landing in real.json; renaming a file onto
// link.json itself would turn it into a regular file and fail the is_symlink check.
TEST(DocJsonFile, WritingThroughASymlinkKeepsTheLink) {
  ScratchDir dir;
  writeText(dir / "real.json", "{}");
  fs::create_symlink("real.json", dir / "link.json");
  ASSERT_TRUE(writeJsonFile(dir / "link.json", json{{"b", 2}}).ok());
  EXPECT_TRUE(fs::is_symlink(dir / "link.json"));
  EXPECT_EQ(readText(dir / "real.json"), "{\n    \"b\": 2\n}");
}

// The write fails with the stream error and the folder must still exist afterwards, so no replace
// step may remove it or rename over it.
TEST(DocJsonFile, WritingOntoAFolderFails) {
  ScratchDir dir;
  fs::create_directory(dir / "taken.json");
  EXPECT_EQ(writeJsonFile(dir / "taken.json", json::object()).error(), "Invalid file stream");
  EXPECT_TRUE(fs::is_directory(dir / "taken.json"));
}

// Round trip across nlohmann::json's kinds of value: a negative integer, the largest unsigned
// 64-bit value, 0.1 and 1e-300. The doubles compare equal only if written with enough digits. An
// escaped non-ASCII character, false, null and empty nested containers complete the set.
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

// A second call on the same name fails with "File already exists" and keeps the first text. It
// leaves no temporary entry, and a missing parent folder gives the stream error instead.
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

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Only a regular file, or a name not taken yet, is ever written; what a link leads to otherwise is
// refused with an error line and left exactly as it was, the link too.
TEST(DocJsonFileTargets, WritesReachOnlyRegularFilesAndNewNames) {
  // Sets up one target of each refused kind: a FIFO reached through a link, through a chain of two
  // links and directly, a link to a folder, and a link naming itself so that resolving it loops.
  testing::ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink("pipe", dir / "to_pipe.json");
  fs::create_symlink("to_pipe.json", dir / "chain.json");
  fs::create_symlink("folder", dir / "to_folder.json");
  fs::create_symlink("loop.json", dir / "loop.json");
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  // The sorted listing taken before the writes is compared after them, so any created target,
  // temporary file or replaced link shows up as a difference.
  const std::vector<std::string> before = [&] {
    auto names = testing::folderNames(dir.path());
    std::sort(names.begin(), names.end());
    return names;
  }();

  // Each name is written on its own with a fresh log capture, so the refusal line is looked for
  // only among that write's messages; SCOPED_TRACE names the case in any failure.
  for (const char* name : {"to_pipe.json", "chain.json", "fifo.json", "to_folder.json", "loop.json"}) {
    SCOPED_TRACE(name);
    testing::LogText log;
    const auto written = writeJsonFile(dir / name, json{{"a", 1}});
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Invalid file stream");
    EXPECT_TRUE(log.contains("error [Config] Refused to write " + (dir / name).string())) << log.text();
  }
  // isFifo uses symlink_status, so it checks the entry itself: a FIFO replaced by a regular file
  // or by a link fails here.
  ASSERT_TRUE(isFifo(dir / "pipe"));
  ASSERT_TRUE(isFifo(dir / "fifo.json"));
  // symlink_status keeps a link swapped in for the folder from passing, and is_empty shows nothing
  // was written inside it.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "folder")));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
  EXPECT_EQ(fs::read_symlink(dir / "to_pipe.json"), "pipe");
  EXPECT_EQ(fs::read_symlink(dir / "chain.json"), "to_pipe.json");
  auto after = testing::folderNames(dir.path());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "nothing created, nothing replaced";

  // A link to a name not taken yet creates that file and stays a link.
  fs::create_symlink("fresh.json", dir / "to_fresh.json");
  // Checking fresh.json with symlink_status excludes the case where the write made fresh.json a
  // link rather than a regular file.
  ASSERT_TRUE(writeJsonFile(dir / "to_fresh.json", json{{"b", 2}}).ok());
  EXPECT_EQ(fs::read_symlink(dir / "to_fresh.json"), "fresh.json");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "fresh.json")));
  EXPECT_EQ(testing::readText(dir / "fresh.json"), "{\n    \"b\": 2\n}");
}

// Only once writes are known to stop at a FIFO (above; a failure there ends the test first): a
// write that still followed a link to a device would, for the superuser, replace the machine's
// /dev/null with a regular file.
TEST(DocJsonFileTargets, LinkToACharacterDeviceLeavesTheDevice) {
  testing::ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", dir / "guard.json");
  ASSERT_FALSE(writeJsonFile(dir / "guard.json", json::object()).ok());
  ASSERT_TRUE(isFifo(dir / "pipe")) << "writes follow links to FIFOs: the device case is not tried";

  // The device case needs /dev/null to be a character device; if it is not, the test stops before
  // any link to it is made.
  ASSERT_TRUE(fs::is_character_file("/dev/null"));
  fs::create_symlink("/dev/null", dir / "null.json");
  testing::LogText log;
  const auto written = writeJsonFile(dir / "null.json", json{{"a", 1}});
  // Turning a success into the text "written" makes the failure message say the write went
  // through, instead of calling error() on a successful result.
  EXPECT_EQ(written.ok() ? std::string("written") : written.error(), "Invalid file stream");
  // The refusal line names both the link and the resolved target, so the log tells which file was
  // avoided.
  EXPECT_TRUE(log.contains("error [Config] Refused to write " + (dir / "null.json").string() +
                           ": it leads to /dev/null, which is not a regular file"))
      << log.text();
  EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
  EXPECT_EQ(fs::read_symlink(dir / "null.json"), "/dev/null");
  // Names in /dev that start like temporary files built from the link name, with or without its
  // extension, would show that a temporary file was made beside the target before the refusal.
  for (const auto& e : fs::directory_iterator("/dev")) {
    EXPECT_NE(e.path().filename().string().rfind(".null.json.tmp-", 0), 0u) << e.path();
    EXPECT_NE(e.path().filename().string().rfind(".null.tmp-", 0), 0u) << e.path();
  }
}

// Stand-ins for the calls of file systems without hard links, or without no-replace renames.
int refusedCalls = 0;
// Fails with EPERM, the error link gives where hard links are not allowed, and counts the call so
// the test can tell which fallback ran.
int linkRefused(const char*, const char*) {
  ++refusedCalls;
  errno = EPERM;
  return -1;
}
// Fails with EINVAL in the no-replace-rename slot and counts the call, so that path also falls
// through.
int renameNoReplaceUnsupported(const char*, const char*) {
  ++refusedCalls;
  errno = EINVAL;
  return -1;
}

// RAII guard that copies the whole call table when built and always puts linkRefused in place of
// link. It adds renameNoReplaceUnsupported only when renameSupported is false, and the destructor
// writes the saved table back, even when an ASSERT ends the test early. Copying is deleted so the
// table is restored exactly once.
class NoHardLinks {
 public:
  explicit NoHardLinks(bool renameSupported) : saved_(detail::noReplaceCalls()) {
    detail::noReplaceCalls().link = &linkRefused;
    if (!renameSupported) detail::noReplaceCalls().renameNoReplace = &renameNoReplaceUnsupported;
  }
  ~NoHardLinks() { detail::noReplaceCalls() = saved_; }
  NoHardLinks(const NoHardLinks&) = delete;
  NoHardLinks& operator=(const NoHardLinks&) = delete;

 private:
  detail::NoReplaceCalls saved_;
};

class DocJsonFileNoHardLinks : public ::testing::TestWithParam<bool> {};

// Creating a new file keeps its guarantees without hard links: the file appears whole, an existing
// name (a file or a link) is never replaced, and no temporary file is left behind.
TEST_P(DocJsonFileNoHardLinks, NewFilesAreCreatedWholeAndNeverReplaceAName) {
  testing::ScratchDir dir;
  const NoHardLinks fileSystem(GetParam());
  const fs::path file = dir / "new.json";
  refusedCalls = 0;
  const auto created = writeNewJsonFile(file, json{{"a", 1}});
  ASSERT_TRUE(created.ok()) << created.error();
  // With the parameter true only link is stubbed, so one refused call comes before the no-replace
  // rename. With it false both are stubbed, giving two refused calls before exclusive creation
  // writes the file.
  EXPECT_EQ(refusedCalls, GetParam() ? 1 : 2);
  EXPECT_EQ(testing::readText(file), "{\n    \"a\": 1\n}");
  // Both fallbacks must end with mode 0644: owner read and write, group and others read.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  const auto again = writeNewJsonFile(file, json{{"a", 2}});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "File already exists");
  EXPECT_EQ(testing::readText(file), "{\n    \"a\": 1\n}");

  // A dangling link counts as a taken name, so the call must fail and must not create the file the
  // link names.
  fs::create_symlink("elsewhere.json", dir / "link.json");
  EXPECT_EQ(writeNewJsonFile(dir / "link.json", json::object()).error(), "File already exists");
  EXPECT_FALSE(fs::exists(dir / "elsewhere.json"));

  EXPECT_EQ(writeNewJsonFile(dir / "missing" / "x.json", json::object()).error(), "Invalid file stream");
  auto names = testing::folderNames(dir.path());
  std::sort(names.begin(), names.end());
  // Only link.json and new.json remain, so neither the failed nor the successful calls left
  // temporary files behind.
  EXPECT_EQ(names, (std::vector<std::string>{"link.json", "new.json"}));
}

// Runs the test once per fallback, naming each case after the path that creates the file.
INSTANTIATE_TEST_SUITE_P(FileSystems, DocJsonFileNoHardLinks, ::testing::Values(true, false),
                         [](const auto& info) {
                           return std::string(info.param ? "NoReplaceRename" : "ExclusiveCreation");
                         });

}  // namespace
}  // namespace aerovant
