/*
 * Runs the built program through runProgram and checks its command line from outside: help output,
 * rejected options, roots that cannot be resolved, and the folders and runtime.log that a valid
 * root gets. Most cases get a fresh TempRoot as working folder, so the absence of a logs folder
 * shows that the run itself created nothing. The second group checks that failures reported after
 * or before the runtime log exists reach standard error, not runtime.log or standard output, while
 * the exit code stays 0.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <fstream>
#include <string>
#include <vector>

#include "core/temp_root.hpp"
#include "process_runner.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using testing::runProgram;

// rfind starting at position 0 can only match at index 0, so this is a prefix test.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Used on standard output for help and on standard error for rejected command lines; "(=.)" is the
// table's shown default for the root.
void expectOptionTable(const std::string& text) {
  EXPECT_NE(text.find("Allowed options:"), std::string::npos) << text;
  EXPECT_NE(text.find("-h [ --help ]"), std::string::npos) << text;
  EXPECT_NE(text.find("Show help message"), std::string::npos) << text;
  EXPECT_NE(text.find("-r [ --root ] arg (=.)"), std::string::npos) << text;
  EXPECT_NE(text.find("Working directory path"), std::string::npos) << text;
}

TEST(ProgramEntry, HelpPrintsTheOptionTableOnly) {
  const std::vector<std::vector<std::string>> commandLines{
      {"--help"}, {"-h"}, {"-h", "-r", "/nonexistent/aerovant-root"}, {"--root", ".", "--help"}};
  for (const auto& args : commandLines) {
    testing::TempRoot cwd;
    const auto result = runProgram(args, cwd.path());
    // Labelled by the first argument only, so the two lines starting with -h share one label.
    SCOPED_TRACE(args.front());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(startsWith(result.out, "Allowed options:")) << result.out;
    expectOptionTable(result.out);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(cwd.path() / "logs"));  // nothing opened, no root resolved
  }
}

TEST(ProgramEntry, UnresolvableRootsExitWithOne) {
  testing::TempRoot cwd;
  // A regular file, used below both as a root and as a path component.
  std::ofstream(cwd.path() / "plain-file") << "not a folder";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"missing folder", {"--root", (cwd.path() / "missing").string()}},
      {"missing nested", {"-r", (cwd.path() / "missing" / "deeper").string()}},
      {"a file", {"--root", (cwd.path() / "plain-file").string()}},
      {"path through a file", {"--root", (cwd.path() / "plain-file" / "x").string()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = runProgram(c.args, cwd.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(startsWith(result.err, "Error resolving root path: ")) << result.err;
    // The prefix is 27 bytes and a newline makes 28, so this requires some reason text after the
    // prefix.
    EXPECT_GT(result.err.size(), std::string("Error resolving root path: \n").size());
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(cwd.path() / "logs"));
    // Resolving a root must not create the missing folder on the way.
    EXPECT_FALSE(fs::exists(cwd.path() / "missing"));
  }
}

TEST(ProgramEntry, RejectedCommandLinesReportAndShowTheTable) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* reason;
  };
  // For the missing value and the repeated root, only the option name is required in the message,
  // not its wording.
  const Case cases[] = {
      {"unknown option", {"--bogus"}, "unrecognised option '--bogus'"},
      {"missing value", {"--root"}, "--root"},
      {"repeated root", {"-r", "a", "-r", "b"}, "--root"},
      {"unknown short", {"-x"}, "-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempRoot cwd;
    const auto result = runProgram(c.args, cwd.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(startsWith(result.err, "Error parsing command line: ")) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    // The option table follows the error on standard error, never on standard output.
    expectOptionTable(result.err);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(cwd.path() / "logs"));
  }
}

TEST(ProgramEntry, DefaultRootIsTheCurrentFolder) {
  testing::TempRoot cwd;
  // With no arguments the root is ".", so the log is expected inside the working folder.
  const auto result = runProgram({}, cwd.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fs::is_regular_file(cwd.path() / "logs" / "runtime.log"));
}

TEST(ProgramEntry, RootThroughASymbolicLinkIsMadeCanonical) {
  testing::TempRoot place;
  fs::create_directory(place.path() / "real");
  fs::create_directory_symlink(place.path() / "real", place.path() / "link");
  // Relative to the working folder, the path names link twice with "." and ".." between them;
  // resolved, it ends at real, so the log is looked for there.
  const auto result = runProgram({"--root", "link/./../link"}, place.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fs::is_regular_file(place.path() / "real" / "logs" / "runtime.log"));
}

TEST(ProgramEntry, FreshRootGetsItsFoldersAndARuntimeLogOfErrorsOnly) {
  testing::TempRoot root;
  const auto result = runProgram({"--root", root.path().string()}, root.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  for (const char* folder : {"logs", "missions", "runs"}) {
    EXPECT_TRUE(fs::is_directory(root.path() / folder)) << folder;
  }
  ASSERT_TRUE(fs::is_regular_file(root.path() / "logs" / "runtime.log"));
  const std::string log = testing::slurp(root.path() / "logs" / "runtime.log");
  // Informational lines must not reach the file.
  EXPECT_EQ(log.find("Initializing"), std::string::npos) << log;
  EXPECT_EQ(log.find("Working path"), std::string::npos) << log;
  // Each line is a bracketed timestamp with milliseconds, a number and the level error or
  // critical, then the message.
  const std::regex line(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \d+ (error|critical)\] .*)");
  std::istringstream lines(log);
  std::string text;
  int count = 0;
  while (std::getline(lines, text)) {
    ++count;
    EXPECT_TRUE(std::regex_match(text, line)) << text;
  }
  EXPECT_GT(count, 0);  // a fresh root has no default configuration file: that is an error
}

TEST(ProgramEntry, RuntimeLogOfAnEarlierStartIsEmptiedAtTheNextStart) {
  testing::TempRoot root;
  fs::create_directory(root.path() / "logs");
  // A log left by an earlier run; the start must truncate the file rather than append to it.
  std::ofstream(root.path() / "logs" / "runtime.log") << "[old] line from an earlier process\n";
  const auto result = runProgram({"-r", root.path().string()}, root.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(testing::slurp(root.path() / "logs" / "runtime.log").find("[old]"), std::string::npos);
}

}  // namespace
}  // namespace aerovant

namespace aerovant {
namespace {

// The GUI is on by default and there is no display: the window cannot open. The report comes after
// the Context dropped the file logger, so it goes to standard error and not to runtime.log, and the
// process still ends normally.
TEST(ProgramEntryReports, GuiModeWithoutADisplayReportsOnStandardErrorAndExitsZero) {
  testing::TempRoot root;
  const auto result = testing::runProgram({"--root", root.path().string()}, root.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The red colour escape and the reset surround the message; matching from "critical]" skips the
  // timestamp.
  const std::string report =
      "critical] \x1b[31mException caught: Initialization error: (Window) Failed to initialize GLFW\x1b[0m";
  EXPECT_NE(result.err.find(report), std::string::npos) << result.err;
  const std::string log = testing::slurp(root.path() / "logs" / "runtime.log");
  // The report must not also land in the file log.
  EXPECT_EQ(log.find("Exception caught"), std::string::npos) << log;
}

// A Context that fails before it has set up its runtime log reports on standard error as
// well, not through the logging library's own logger on standard output.
TEST(ProgramEntryReports, ContextFailingBeforeItsLogIsReportedOnStandardErrorAndExitsZero) {
  struct Case {
    const char* fileInPlaceOfFolder;
    const char* reason;
  };
  // A file named runs or logs blocks that folder, so the Context fails while making its folders or
  // opening its log.
  const Case cases[] = {
      {"runs", "Exception caught: filesystem error"},
      {"logs", "Exception caught: Failed opening file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileInPlaceOfFolder);
    testing::TempRoot root;
    std::ofstream(root.path() / c.fileInPlaceOfFolder) << "a file where a folder belongs";
    const auto result = testing::runProgram({"--root", root.path().string()}, root.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(std::string("critical] \x1b[31m") + c.reason), std::string::npos) << result.err;
    // The reset sequence is followed by a newline, so the report ends a line of its own.
    EXPECT_NE(result.err.find("\x1b[0m\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Exception caught"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace aerovant
