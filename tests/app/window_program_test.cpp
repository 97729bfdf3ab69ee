#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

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

  void start(const fs::path& workingDirectory = {}) {
    started = std::chrono::steady_clock::now();
    ProcessOptions options{std::chrono::seconds(120)};
    options.workingDirectory = workingDirectory;
    program = std::make_unique<ProgramRun>(root.path(), options);
    window = std::make_unique<ProgramWindow>(program->pid());
  }

  // The program ended by itself with 0 (by the deadline, when one is given) and its runtime log
  // holds no critical line.
  void expectCleanEnd(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    const ProcessOutcome outcome = deadline ? program->waitBy(*deadline) : program->wait();
    EXPECT_TRUE(outcome.endedByItself) << "still running at the deadline";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("critical"), std::string::npos) << outcome.err;
    const std::string log = readFile(root / "logs" / "runtime.log");
    EXPECT_EQ(log.find("critical"), std::string::npos) << log;
    runtimeLog = log;
  }

  // Starts the program and presses 3 with the drone parked: the camera circles the drone, its eye
  // bobbing between 1 m and 0.2 m over the floor with the frame time since start.
  void startTheLowCamera(const std::string& name) {
    start();
    window->photographWhen(name + "-start", 700, 4, kMenuBar);
    window->focus();
    window->key("3");
  }

  // Photographs the window about once a second until the eye has been at 0.2 m (from about 10 s
  // after start) for a while: each picture shows a new frame.
  void expectFramesWhileTheCameraGoesLow(const std::string& name) {
    // Pictures take seconds on a busy machine; one of a window that draws no more takes until the
    // tool is stopped.
    constexpr int kPictures = 6;
    const auto low = started + std::chrono::seconds(14);
    const auto end = started + std::chrono::seconds(60);
    std::unique_ptr<Screenshot> previous;
    int pictures = 0;
    int stalled = 0;  // the same frame as the picture before, or no picture at all
    for (auto now = std::chrono::steady_clock::now(); (pictures < kPictures || now < low) && now < end;
         now = std::chrono::steady_clock::now()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(900));
      auto picture = window->tryPhotograph(name + "-" + std::to_string(pictures++));
      if (picture == nullptr || (previous != nullptr && samePicture(*picture, *previous))) ++stalled;
      if (picture != nullptr) previous = std::move(picture);
    }
    EXPECT_GE(pictures, kPictures) << "see build/screenshots/" << name << "-*.png";
    EXPECT_EQ(stalled, 0) << "see build/screenshots/" << name << "-*.png";
  }

  static bool samePicture(const Screenshot& a, const Screenshot& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); y += 3) {
      for (int x = 0; x < a.width(); x += 3) {
        if (!(a.at(x, y) == b.at(x, y))) return false;
      }
    }
    return true;
  }

  testing::TempRoot root;
  std::chrono::steady_clock::time_point started;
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
  // The open menu covers the scene below the File entry (frames are slow under a software renderer).
  std::unique_ptr<Screenshot> menu;
  ASSERT_TRUE(waitUntil(
      [&] {
        menu = window->tryPhotograph("file-exit-menu-open");
        return menu != nullptr && menu->at(kExitEntryX, kExitEntryY) != before->at(kExitEntryX, kExitEntryY);
      },
      std::chrono::seconds(120)))
      << "the click on File, given where the program showed its pointer, opened no menu";
  window->click(kExitEntryX, kExitEntryY);
  expectCleanEnd();
}

TEST_F(OnScreenProgram, WindowManagerCloseEndsTheProgramCleanly) {
  start();
  window->photographWhen("wm-close-before", 700, 4, kMenuBar);
  window->askToClose();
  expectCleanEnd();
}

// ImGui's layout file goes to the working root, never into the folder the program was started from.
TEST_F(OnScreenProgram, WindowLayoutIsKeptInTheWorkingRootWhereverTheProgramStarts) {
  testing::TempRoot elsewhere;
  start(elsewhere.path());
  window->photographWhen("layout-file", 700, 4, kMenuBar);
  window->askToClose();
  expectCleanEnd();
  EXPECT_FALSE(fs::exists(elsewhere / "imgui.ini"));
  EXPECT_TRUE(fs::exists(root / "imgui.ini"));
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

// Key 3 with the drone parked: the camera circles it with the eye down to 0.2 m over the floor, the
// ground seen at a grazing angle. The window keeps drawing all along (a software renderer once spent
// minutes in one such frame), and a close request or SIGTERM then ends the program within 2 s.
TEST_F(OnScreenProgram, LowCameraKeepsDrawingAndAWindowCloseEndsItWithinTwoSeconds) {
  startTheLowCamera("low-camera-close");
  expectFramesWhileTheCameraGoesLow("low-camera-close");
  const auto asked = std::chrono::steady_clock::now();
  window->askToClose();
  expectCleanEnd(asked + std::chrono::seconds(2));
}

TEST_F(OnScreenProgram, LowCameraKeepsDrawingAndSigtermEndsItWithinTwoSeconds) {
  startTheLowCamera("low-camera-sigterm");
  expectFramesWhileTheCameraGoesLow("low-camera-sigterm");
  const auto signalled = std::chrono::steady_clock::now();
  program->signal(SIGTERM);
  expectCleanEnd(signalled + std::chrono::seconds(2));
}

}  // namespace
}  // namespace aerovant::e2e
