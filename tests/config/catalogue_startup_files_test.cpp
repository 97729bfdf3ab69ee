// What start-up does with the default file: shows the values it replaced, gives each working root
// made from the shipped file its own mission id, gives starts made at once on a fresh root one id,
// and never writes through a link to something that is not a regular file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "config/json_file.hpp"
#include "core/logging.hpp"
#include "doc_test_support.hpp"

extern char** environ;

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
// runs in memory, the link and what it leads to stay as they were, and the log says so. The FIFO comes first: were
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
    EXPECT_NE(log.find(root.defaultFile().string() + " cannot be used: it is a link to " +
                       (c.fifo ? "a FIFO" : "a device") + ", not to a file; it is left as it is;"),
              std::string::npos)
        << log;
  }
}

// Several starts at once on a fresh root, each a process of its own as two programs started together
// are: the first built-in configuration written is the one every start runs on, with its mission id,
// rather than each start writing its own over the others'. The test program starts copies of itself
// that run only this test as one start each (told so by the environment): each makes its Context once
// every start is ready, and prints the mission id it runs with.
constexpr const char* kStartRootVariable = "AEROVANT_TEST_ONE_START_ROOT";

void runAsOneStart(const fs::path& root, const std::string& name) {
  writeText(root / ("ready-" + name), "");
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(root / "go") && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  Context ctx(root);
  std::cout << "\nmission_id=" << ctx.config.getMissionMetadata().mission_id << "\n" << std::flush;
}

pid_t startOneStart(const fs::path& root, const std::string& name, const fs::path& output) {
  const std::string filter = std::string("--gtest_filter=") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::vector<std::string> storage{"/proc/self/exe", filter};
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{std::string(kStartRootVariable) + "=" + root.string(),
                                       "AEROVANT_TEST_ONE_START_NAME=" + name};
  // Without the sharding of the program that starts it: this test alone is to run.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).rfind("GTEST_", 0) != 0) environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

TEST(CatalogueStartupIds, FirstStartsAtOnceOnAFreshRootRunOnTheFirstIdWritten) {
  if (const char* root = std::getenv(kStartRootVariable)) {
    const char* name = std::getenv("AEROVANT_TEST_ONE_START_NAME");
    runAsOneStart(root, name != nullptr ? name : "start");
    return;
  }
  constexpr int kTrials = 10;
  constexpr int kStarts = 3;
  const std::regex idLine("\nmission_id=([0-9a-f-]+)\n");
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    StartupRoot root;
    fs::create_directories(root / "resources");  // the default file is written only into a folder there
    ScratchDir outputs;
    std::vector<pid_t> starts;
    for (int i = 0; i < kStarts; ++i) {
      const pid_t pid = startOneStart(root.path, std::to_string(i), outputs.path() / std::to_string(i));
      ASSERT_GT(pid, 0) << "cannot start the test program again";
      starts.push_back(pid);
    }
    const auto allReady = [&] {
      for (int i = 0; i < kStarts; ++i) {
        if (!fs::exists(root / ("ready-" + std::to_string(i)))) return false;
      }
      return true;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!allReady() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writeText(root / "go", "");
    for (const pid_t pid : starts) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const json written = json::parse(readText(root.defaultFile()));
    const std::string writtenId = written["metadata"]["mission_id"];
    for (int i = 0; i < kStarts; ++i) {
      const std::string output = readText(outputs.path() / std::to_string(i));
      std::smatch match;
      ASSERT_TRUE(std::regex_search(output, match, idLine)) << "start " << i << " printed no id:\n" << output;
      EXPECT_EQ(match[1].str(), writtenId) << "start " << i << " runs on an id the file does not hold";
    }
  }
}

}  // namespace
}  // namespace aerovant
