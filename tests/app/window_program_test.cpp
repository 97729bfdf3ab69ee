#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/temp_root.hpp"
#include "e2e_support.hpp"
#include "screen_driver.hpp"

namespace aerovant::e2e {
namespace {

// The clear colour (0.1, 0.15, 0.2), which the scene covers, in bytes.
constexpr Rgb kClearColour{26, 38, 51};

// Where the File menu and its Exit entry sit with the 14-pixel base font of a scale-1 screen.
constexpr int kFileMenuX = 20;
constexpr int kFileMenuY = 10;
constexpr int kExitEntryX = 30;
constexpr int kExitEntryY = 111;

// The program on a copy of the build's working root, with its window on the display.
class OnScreenProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::copy(fs::path(AEROVANT_WORKING_ROOT), root.path(), fs::copy_options::recursive);
  }

  void start() {
    program = std::make_unique<ProgramRun>(root.path(), ProcessOptions{std::chrono::seconds(120)});
    window = std::make_unique<ProgramWindow>(program->pid());
  }

  // The program ended by itself with 0 and its runtime log holds no critical line.
  void expectCleanEnd() {
    const ProcessOutcome outcome = program->wait();
    EXPECT_TRUE(outcome.endedByItself) << "still running at the deadline";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("critical"), std::string::npos) << outcome.err;
    const std::string log = readFile(root / "logs" / "runtime.log");
    EXPECT_EQ(log.find("critical"), std::string::npos) << log;
    runtimeLog = log;
  }

  testing::TempRoot root;
  std::unique_ptr<ProgramRun> program;
  std::unique_ptr<ProgramWindow> window;
  std::string runtimeLog;
};

TEST_F(OnScreenProgram, OpensTitledAtEightTenthsOfTheScreenWithTheMenuBarOverTheClearColour) {
  start();
  EXPECT_EQ(window->name(), "Aerovant");
  const std::string screen = runTool({"xdotool", "getdisplaygeometry"}).out;
  const int screenWidth = std::stoi(screen);
  const int screenHeight = std::stoi(screen.substr(screen.find(' ') + 1));
  const auto [width, height] = window->size();
  EXPECT_EQ(width, static_cast<int>(static_cast<float>(screenWidth) * 0.8f));
  EXPECT_EQ(height, static_cast<int>(static_cast<float>(screenHeight) * 0.8f));
  if (screenWidth == 1920 && screenHeight == 1080) {
    EXPECT_EQ(width, 1536);
    EXPECT_EQ(height, 864);
  }

  const auto picture = window->photographWhen("window-start", width / 3, 4, kMenuBar);
  EXPECT_EQ(picture->width(), width);
  EXPECT_EQ(picture->height(), height);
  // The scene covers the clear colour; the menu bar runs along the top edge, right across.
  EXPECT_NE(picture->at(width / 2, height / 2), kClearColour) << picture->path();
  EXPECT_NE(picture->at(width - 3, height / 3), kClearColour) << picture->path();
  for (int x : {width / 3, width / 2, width - 5}) {
    EXPECT_EQ(picture->at(x, 4), kMenuBar) << x << " in " << picture->path();
  }
  EXPECT_NE(picture->at(width / 2, 40), kMenuBar) << picture->path();

  window->askToClose();
  expectCleanEnd();
}

TEST_F(OnScreenProgram, FileExitEndsTheProgramCleanly) {
  start();
  const auto before = window->photographWhen("file-exit-before", 700, 4, kMenuBar);
  window->focus();
  window->click(kFileMenuX, kFileMenuY);
  const auto menu = window->photograph("file-exit-menu-open");
  // The open menu covers the scene below the File entry.
  EXPECT_NE(menu->at(kExitEntryX, kExitEntryY), before->at(kExitEntryX, kExitEntryY)) << menu->path();
  window->click(kExitEntryX, kExitEntryY);
  expectCleanEnd();
}

TEST_F(OnScreenProgram, WindowManagerCloseEndsTheProgramCleanly) {
  start();
  window->photographWhen("wm-close-before", 700, 4, kMenuBar);
  window->askToClose();
  expectCleanEnd();
}

TEST_F(OnScreenProgram, MissingBoldFontIsLoggedAndReplacedNotFatal) {
  const fs::path bold = root / "assets" / "fonts" / "NotoSans-Bold.ttf";
  fs::remove(bold);
  start();
  const auto picture = window->photographWhen("missing-bold-font", 700, 4, kMenuBar);
  EXPECT_EQ(picture->at(700, 4), kMenuBar) << picture->path();
  window->askToClose();
  expectCleanEnd();
  const std::string line = "Failed to load base font: " + bold.string() + ". Replacing with default font";
  std::size_t count = 0;
  for (std::size_t at = runtimeLog.find(line); at != std::string::npos; at = runtimeLog.find(line, at + 1)) ++count;
  EXPECT_EQ(count, 2u) << runtimeLog;
}

}  // namespace
}  // namespace aerovant::e2e
