// The program started on a configuration with typos: what the readers replaced by defaults is shown
// on standard error, and runtime.log keeps to error and critical lines.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/temp_root.hpp"
#include "process_runner.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;

TEST(ProgramConfigWarnings, TyposInTheConfigurationAreShownOnStandardError) {
  testing::TempRoot root;
  nlohmann::json config =
      nlohmann::json::parse(testing::slurp(fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json"));
  config["drone"]["mass"] = "heavy";
  // The misspelt switch leaves gui_enabled at its default, so this build stops at its missing window.
  config["general"].erase("gui_enabled");
  config["general"]["gui_enable"] = false;
  fs::create_directories(root.path() / "resources");
  std::ofstream(root.path() / "resources" / "config.json") << config.dump(4);

  const auto result = testing::runProgram({"--root", root.path().string()}, root.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string file = (root.path() / "resources" / "config.json").string();
  EXPECT_NE(result.err.find(" warning] " + file + ": Config key 'mass' wrong type. "), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(file + ": Config key 'gui_enabled' missing. Using default: true\n"), std::string::npos)
      << result.err;
  // Shown once, although start-up reads the default file twice.
  const std::string mass = "Config key 'mass' wrong type";
  EXPECT_EQ(result.err.find(mass), result.err.rfind(mass)) << result.err;

  const std::string log = testing::slurp(root.path() / "logs" / "runtime.log");
  EXPECT_EQ(log.find("Config key"), std::string::npos) << log;
  EXPECT_EQ(log.find(" warning]"), std::string::npos) << log;
}

}  // namespace
}  // namespace aerovant
