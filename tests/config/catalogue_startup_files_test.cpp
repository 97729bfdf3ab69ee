// What start-up does with the default file: shows the values it replaced, gives each working root
// made from the shipped file its own mission id, and never writes through a link to something that
// is not a regular file.

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "config/json_file.hpp"
#include "core/logging.hpp"
#include "doc_test_support.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::isFifo;
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

struct StartupRoot {
  ScratchDir dir;
  fs::path path = fs::canonical(dir.path());
  fs::path operator/(const fs::path& rel) const { return path / rel; }
  fs::path defaultFile() const { return path / "resources" / "config.json"; }
  std::string runtimeLog() const { return readText(path / "logs" / "runtime.log"); }
};

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + piece.size())) ++n;
  return n;
}

// Typos in the default file: the program runs on defaults and says so on standard error, once per
// line although the file is loaded twice, while runtime.log keeps to error lines.
TEST(CatalogueStartupWarnings, ReplacedValuesAreShownOnStandardErrorOnly) {
  StartupRoot root;
  json doc = Config(makeDefaultMissionMetadata(root.defaultFile())).document;
  doc["drone"]["mass"] = "heavy";
  doc["general"].erase("gui_enabled");
  doc["general"]["gui_enable"] = false;
  doc["rate"]["imu"] = 5000;
  writeText(root.defaultFile(), doc.dump(4));

  ::testing::internal::CaptureStderr();
  double mass = 0.0;
  bool guiEnabled = false;
  spdlog::level::level_enum levelAfterStartUp = spdlog::level::off;
  {
    Context ctx(root.path);
    mass = ctx.config.drone().mass;
    guiEnabled = ctx.config.general().gui_enabled;
    levelAfterStartUp = spdlog::default_logger()->level();
    spdlog::warn("[Test] a warning after start-up");
  }
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(mass, 1.5);
  EXPECT_TRUE(guiEnabled);
  EXPECT_EQ(levelAfterStartUp, spdlog::level::err);
  const std::string file = root.defaultFile().string();
  EXPECT_EQ(occurrences(err, " warning] " + file + ": Config key 'mass' wrong type. "), 1u) << err;
  EXPECT_NE(err.find("type must be number, but is string Using default: 1.5"), std::string::npos) << err;
  EXPECT_EQ(occurrences(err, file + ": Config key 'gui_enabled' missing. Using default: true\n"), 1u) << err;
  EXPECT_EQ(occurrences(err, file + ": Config key 'imu' out of range (1..1000). Got: 5000. Using default: 300\n"), 1u)
      << err;
  EXPECT_EQ(err.find("a warning after start-up"), std::string::npos) << err;

  const std::string log = root.runtimeLog();
  EXPECT_EQ(log.find("Config key"), std::string::npos) << log;
  EXPECT_EQ(log.find(" warning]"), std::string::npos) << log;
}

// Each working root made from the repository's file names its default configuration with an id of
// its own, written back once and kept from then on; nothing else in the file changes.
TEST(CatalogueStartupIds, EachRootMadeFromTheShippedFileGetsItsOwnMissionId) {
  const std::string shipped = readText(fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json");
  StartupRoot first;
  StartupRoot second;
  std::vector<std::string> ids;
  for (const StartupRoot* root : {&first, &second}) {
    writeText(root->defaultFile(), shipped);
    ::testing::internal::CaptureStderr();
    Context ctx(root->path);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Config key"), std::string::npos) << "the shipped file reads without a value replaced:\n" << err;
    ASSERT_FALSE(ctx.missions.missions.empty());
    ids.push_back(ctx.missions.missions[0].mission_id);
    EXPECT_EQ(ctx.config.getMissionMetadata().mission_id, ids.back());
    EXPECT_EQ(ctx.missions.missions[0].mission_name, "Internal Backup Default");
  }
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const auto& id : ids) EXPECT_TRUE(std::regex_match(id, uuid)) << id;
  EXPECT_NE(ids[0], ids[1]);

  const json written = json::parse(readText(first.defaultFile()));
  EXPECT_EQ(written["metadata"]["mission_id"], ids[0]);
  json rest = written;
  json original = json::parse(shipped);
  rest["metadata"].erase("mission_id");
  original["metadata"].erase("mission_id");
  EXPECT_EQ(rest, original);

  const std::string repaired = readText(first.defaultFile());
  Context again(first.path);
  EXPECT_EQ(again.missions.missions[0].mission_id, ids[0]);
  EXPECT_EQ(readText(first.defaultFile()), repaired);
}

// A default file that is a link to a FIFO or a device cannot be read: the built-in configuration
// runs in memory, and the link and what it leads to stay as they were. The FIFO comes first: were
// the write to follow it, the device case (the machine's /dev/null) is not tried.
TEST(CatalogueStartupLinks, DefaultFileLinkedToAFifoOrADeviceIsLeftAlone) {
  struct Case {
    const char* name;
    bool fifo;  // else /dev/null
  };
  for (const Case& c : {Case{"FIFO", true}, Case{"character device", false}}) {
    SCOPED_TRACE(c.name);
    StartupRoot root;
    fs::create_directories(root / "resources");
    const fs::path target = c.fifo ? root / "pipe" : fs::path("/dev/null");
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    }
    fs::create_symlink(target, root.defaultFile());
    {
      Context ctx(root.path);
      EXPECT_EQ(ctx.missions.missions[0].mission_name, "Internal Backup Default");
      EXPECT_TRUE(ctx.config.current == builtInParameters());
    }
    EXPECT_EQ(fs::read_symlink(root.defaultFile()), target);
    if (c.fifo) {
      ASSERT_TRUE(isFifo(target)) << "the write followed the link to the FIFO";
    } else {
      EXPECT_TRUE(fs::is_character_file(fs::symlink_status(target)));
    }
    EXPECT_EQ(std::vector<std::string>{"config.json"}, testing::folderNames(root / "resources"));
    const std::string log = root.runtimeLog();
    EXPECT_NE(log.find("[Config] Refused to write " + root.defaultFile().string() + ": it leads to " +
                       target.string() + ", which is not a regular file"),
              std::string::npos)
        << log;
  }
}

}  // namespace
}  // namespace aerovant
