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
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

struct Root {
  ScratchDir dir;
  fs::path path = fs::canonical(dir.path());
  fs::path operator/(const fs::path& rel) const { return path / rel; }
  fs::path defaultFile() const { return path / "resources" / "config.json"; }
  std::string runtimeLog() const { return readText(path / "logs" / "runtime.log"); }
};

bool isFifo(const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }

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
    Root root;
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
