// The program started on a configuration with typos: what the readers replaced by defaults is shown
// on standard error, and runtime.log keeps to error and critical lines. A configuration file that
// cannot be used at all is told on standard error too.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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
  config["rate"]["gps"] = -5;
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
  EXPECT_NE(result.err.find(file + ": Config key 'gps' out of range (1..200). Got: -5. Using default: 10\n"),
            std::string::npos)
      << result.err;
  // Shown once, although start-up reads the default file twice.
  const std::string mass = "Config key 'mass' wrong type";
  EXPECT_EQ(result.err.find(mass), result.err.rfind(mass)) << result.err;

  const std::string log = testing::slurp(root.path() / "logs" / "runtime.log");
  EXPECT_EQ(log.find("Config key"), std::string::npos) << log;
  EXPECT_EQ(log.find(" warning]"), std::string::npos) << log;
}

// A default file that cannot be used: one line on standard error names it, says what is wrong with it
// and what was done with it, and that the built-in configuration (the window on: this build stops at
// its missing display) is used instead. A first start, with no file, says nothing.
TEST(ProgramConfigWarnings, UnusableConfigurationFileIsToldInOneLine) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& root)> make;
    std::vector<std::string> told;  // empty: nothing is told
  };
  const auto shipped = [] { return testing::slurp(fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json"); };
  const Case cases[] = {
      {"a link to a FIFO",
       [](const fs::path& file, const fs::path& root) {
         ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
         fs::create_symlink(root / "pipe", file);
       },
       {"it is a link to a FIFO, not to a file; it is left as it is; the built-in configuration is used, without "
        "being saved."}},
      {"a link to a folder",
       [](const fs::path& file, const fs::path& root) {
         fs::create_directories(root / "elsewhere");
         fs::create_symlink(root / "elsewhere", file);
       },
       {"it is a link to a folder, not to a file; it is left as it is; the built-in configuration is used, "
        "without being saved."}},
      {"text after the document",
       [&](const fs::path& file, const fs::path&) { std::ofstream(file) << shipped() << "\n}"; },
       {"cannot be used: Error fetching file to json: ", "; it is kept as " + std::string("FILE.broken-"),
        "; the built-in configuration is written in its place and used."}},
      {"not JSON", [](const fs::path& file, const fs::path&) { std::ofstream(file) << "{\"general\": {\"gui_"; },
       {"cannot be used: Error fetching file to json: ", "; it is kept as FILE.broken-",
        "; the built-in configuration is written in its place and used."}},
      {"no file: a first start", [](const fs::path&, const fs::path&) {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempRoot root;
    const fs::path file = root.path() / "resources" / "config.json";
    fs::create_directories(file.parent_path());
    c.make(file, root.path());
    const auto result = testing::runProgram({"--root", root.path().string()}, root.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("Failed to initialize GLFW"), std::string::npos) << result.err;
    std::vector<std::string> lines;
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
      if (line.find(file.string() + " cannot be used: ") != std::string::npos) lines.push_back(line);
    }
    if (c.told.empty()) {
      EXPECT_TRUE(lines.empty()) << result.err;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_EQ(lines[0].rfind(file.string() + " cannot be used: ", 0), 0u) << lines[0];
    for (std::string piece : c.told) {
      if (const auto at = piece.find("FILE"); at != std::string::npos) piece.replace(at, 4, file.string());
      EXPECT_NE(lines[0].find(piece), std::string::npos) << "missing: " << piece << "\nin: " << lines[0];
    }
  }
}

}  // namespace
}  // namespace aerovant
