#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/temp_root.hpp"
#include "e2e_support.hpp"
#include "screen_driver.hpp"
#include "window_pixels.hpp"

namespace aerovant::e2e {
namespace {

// The clear colour (0.1, 0.15, 0.2), which the scene covers, in bytes.
constexpr Rgb kClearColour{26, 38, 51};

// ImGui's navigation cursor (ImGuiCol_NavHighlight, which the theme leaves as it is): the lines that
// frame the item the keyboard navigation is on, in a colour drawn nowhere else.
constexpr Rgb kNavigationCursor{66, 150, 250};

// The menu bar's names, in its order.
constexpr std::array<const char*, 5> kMenuNames{"File", "View", "Edit", "Simulation", "Help"};

// Where the File menu and its Exit entry sit with the 14-pixel base font of a scale-1 screen.
constexpr int kFileMenuX = 20;
constexpr int kFileMenuY = 10;
constexpr int kExitEntryX = 30;
constexpr int kExitEntryY = 111;

// Hang guards of the low-camera tests, far past what the program takes at a load of 70 on eight
// cores (a new frame then takes a few seconds, the end after a close request a few more): they only
// keep a program that hangs from holding the test run. What those tests assert is what the program
// does, counted in frames; how long its end takes is measured by bench/gui_program_close_bench.cpp.
constexpr auto kNewFrameGuard = std::chrono::seconds(60);
constexpr auto kLowEyeGuard = std::chrono::seconds(240);  // more than ten bobs of the eye
constexpr auto kEndGuard = std::chrono::seconds(120);

// The program on a copy of the build's working root, with its window on the display.
class OnScreenProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::copy(fs::path(AEROVANT_WORKING_ROOT), root.path(), fs::copy_options::recursive);
  }

  void start(const fs::path& workingDirectory = {}, std::chrono::seconds deadline = std::chrono::seconds(120)) {
    started = std::chrono::steady_clock::now();
    ProcessOptions options{deadline};
    options.workingDirectory = workingDirectory;
    program = std::make_unique<ProgramRun>(root.path(), options);
    window = std::make_unique<ProgramWindow>(program->pid());
  }

  // The program ended by itself with 0 (by the deadline, when one is given) and its runtime log
  // holds no critical line. How it ended.
  ProcessOutcome expectCleanEnd(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    const ProcessOutcome outcome = deadline ? program->waitBy(*deadline) : program->wait();
    EXPECT_TRUE(outcome.endedByItself) << "still running at the deadline";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("critical"), std::string::npos) << outcome.err;
    const std::string log = readFile(root / "logs" / "runtime.log");
    EXPECT_EQ(log.find("critical"), std::string::npos) << log;
    runtimeLog = log;
    return outcome;
  }

  // Starts the program and presses 3 with the drone parked: the camera circles the drone, its eye
  // bobbing between 1 m and 0.2 m over the floor with the camera's clock, the frame times summed
  // since the first frame: at 0.2 m from about 10 s to 21 s on that clock, and so on every 21 s.
  void startTheLowCamera(const std::string& name) {
    // The program's own deadline is a hang guard: the tests end it themselves.
    start({}, std::chrono::seconds(900));
    window->photographWhen(name + "-start", 700, 4, kMenuBar, kNewFrameGuard);
    std::tie(width, height) = window->size();
    window->focus();
    window->key("3");
  }

  // Photographs the window about once a second until three new frames have shown the eye at its
  // lowest, 0.20 m over the floor, each new frame within the hang guard of the one before: the
  // renderer draws frames with the ground seen at a grazing angle and goes on (a software renderer
  // once spent minutes in one such frame). A new frame is a picture unlike the one before (the eye
  // moves every frame). Frames slow or fast, the pictures wait for them: only the hang guards are
  // bound to the wall clock.
  void expectFramesWhileTheCameraGoesLow(const std::string& name) {
    constexpr int kLowFrames = 3;
    // Up to 9 s after the start the camera's clock is below 9 s and the eye above 0.2 m: the
    // height is not read (each read takes a few tenths of a second).
    const auto readFrom = started + std::chrono::seconds(9);
    const auto guard = std::chrono::steady_clock::now() + kLowEyeGuard;
    std::unique_ptr<Screenshot> previous;
    auto lastNewFrame = std::chrono::steady_clock::now();
    int pictures = 0;
    int newFrames = 0;
    int lowFrames = 0;
    std::string lastHeight;
    while (lowFrames < kLowFrames) {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      auto picture = window->tryPhotograph(name + "-" + std::to_string(pictures++));
      if (picture != nullptr && (previous == nullptr || !samePicture(*picture, *previous))) {
        ++newFrames;
        lastNewFrame = std::chrono::steady_clock::now();
        if (lastNewFrame >= readFrom) {
          lastHeight = shownEyeHeight(*picture, height);
          if (lastHeight == "0.20") ++lowFrames;
        }
      }
      if (picture != nullptr) previous = std::move(picture);
      const auto now = std::chrono::steady_clock::now();
      ASSERT_LT(now - lastNewFrame, kNewFrameGuard)
          << "no new frame for " << kNewFrameGuard.count() << " s after " << newFrames << " new frames, "
          << lowFrames << " of them with the eye at 0.20 m: the window stopped drawing; see build/screenshots/"
          << name << "-*.png";
      ASSERT_LT(now, guard) << newFrames << " new frames in " << kLowEyeGuard.count() << " s, " << lowFrames
                            << " of them with the eye at 0.20 m (the last height read: \"" << lastHeight
                            << "\"); see build/screenshots/" << name << "-*.png";
      if (!program->running()) {
        const ProcessOutcome ended = program->wait();
        FAIL() << "the program ended with " << ended.exitCode << " as the camera went low\n" << ended.err;
      }
    }
    std::cout << "[low camera] " << newFrames << " new frames in " << pictures << " pictures, " << lowFrames
              << " with the eye at 0.20 m, "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
              << " s after the start\n";
  }

  // Once a close request or a stop signal has reached the program: reads a row across the scene
  // every few milliseconds until the window can no longer be read (it is gone), the program has
  // ended or the hang guard has passed. The number of new frames the row showed meanwhile.
  int newFramesUntilTheWindowGoes(std::chrono::steady_clock::time_point guard) {
    const int row = height / 2;
    std::optional<std::vector<Rgb>> last = readRow(window->id(), 0, row, width);
    int frames = 0;
    while (last && program->running() && std::chrono::steady_clock::now() < guard) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      std::optional<std::vector<Rgb>> next = readRow(window->id(), 0, row, width);
      if (next && *next != *last) ++frames;
      last = std::move(next);
    }
    return frames;
  }

  struct LowCameraEnd {
    int frames;  // new frames drawn after the end was asked
    ProcessOutcome outcome;
  };

  // Brings the camera low, asks the program to end with `ask`, counts the frames it draws after that
  // and expects its clean end. Nothing once the low camera has failed.
  std::optional<LowCameraEnd> endTheLowCamera(const std::string& name, const char* cause,
                                              const std::function<void()>& ask) {
    startTheLowCamera(name);
    expectFramesWhileTheCameraGoesLow(name);
    if (HasFatalFailure()) return std::nullopt;
    ask();
    const auto asked = std::chrono::steady_clock::now();
    const int frames = newFramesUntilTheWindowGoes(asked + kEndGuard);
    LowCameraEnd end{frames, expectCleanEnd(asked + kEndGuard)};
    std::cout << "[low camera] ended within "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count() << " s after "
              << cause << " reached it, " << frames << " new frames after it\n";
    return end;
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

  // Clicks File on the menu bar and waits until its menu covers the scene below it (frames are slow
  // under a software renderer): whether it opened. `idle` shows the window with no menu open.
  bool clickFileOpen(const Screenshot& idle, const std::string& name) {
    window->click(kFileMenuX, kFileMenuY);
    return waitUntil(
        [&] {
          const auto menu = window->tryPhotograph(name);
          return menu != nullptr && menu->at(kExitEntryX, kExitEntryY) != idle.at(kExitEntryX, kExitEntryY);
        },
        std::chrono::seconds(120));
  }

  // Where the Overview Panel stands at the window's size: from 0.83 of its width and 0.33 of its
  // height to its corner.
  Region overviewPanel() const {
    const auto [width, height] = window->size();
    const int x = static_cast<int>(0.83 * width);
    const int y = static_cast<int>(0.33 * height);
    return {x, y, width - x, height - y};
  }

  // Whether ImGui's navigation cursor frames a text read on a picture: its lines run along the text's
  // columns above and below it, a few pixels out (on the menu bar, at the bar's top and foot).
  static bool framedByTheNavigationCursor(const Screenshot& picture, const Region& text) {
    int pixels = 0;
    for (int y = std::max(text.y - 14, 0); y < std::min(text.y + text.height + 14, picture.height()); ++y) {
      for (int x = text.x; x < text.x + text.width; ++x) {
        const Rgb p = picture.at(x, y);
        const Rgb& c = kNavigationCursor;
        pixels += std::max({std::abs(p.r - c.r), std::abs(p.g - c.g), std::abs(p.b - c.b)}) <= 8 ? 1 : 0;
      }
    }
    return pixels >= text.width;
  }

  testing::TempRoot root;
  std::chrono::steady_clock::time_point started;
  int width = 0;
  int height = 0;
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
// minutes in one such frame, and read no close request nor SIGTERM meanwhile). A close request is
// read by the frame loop in the next poll of its events: at most the frame in progress and the next
// one are drawn after it, and the program then ends by itself with 0. SIGTERM sets the flag the frame
// loop checks before each frame: at most the frame in progress is drawn after it, and the program
// says on standard error that it stops, then ends with 0. The hang guards are not what is asserted;
// bench/gui_program_close_bench.cpp measures how long the end takes (target: 2 s).
TEST_F(OnScreenProgram, LowCameraKeepsDrawingAndAWindowCloseEndsItWithinTwoFrames) {
  // askToClose returns once the X server has passed the message on to the program.
  const auto end = endTheLowCamera("low-camera-close", "the close request", [this] { window->askToClose(); });
  if (!end) return;
  EXPECT_LE(end->frames, 2) << "the program went on drawing after the close request";
  // The close request, not a stop signal, ended it.
  EXPECT_EQ(end->outcome.err.find("Stopping:"), std::string::npos) << end->outcome.err;
}

TEST_F(OnScreenProgram, LowCameraKeepsDrawingAndSigtermEndsItAfterTheFrameInProgress) {
  const auto end = endTheLowCamera("low-camera-sigterm", "SIGTERM", [this] { program->signal(SIGTERM); });
  if (!end) return;
  EXPECT_LE(end->frames, 1) << "the program went on drawing after SIGTERM";
  // What the program's signal handler writes as it takes the signal.
  EXPECT_NE(end->outcome.err.find("Stopping: the run ends"), std::string::npos) << end->outcome.err;
}

// Slows the program's frames: it is stopped for a while and let run a little, over and over, so
// that what is given meanwhile reaches it in one poll of its events, as after a slow frame.
class FrameThrottle {
 public:
  FrameThrottle(pid_t pid, std::chrono::milliseconds stopped, std::chrono::milliseconds running)
      : pid_(pid), thread_([this, stopped, running] {
          while (!done_) {
            ::kill(pid_, SIGSTOP);
            std::this_thread::sleep_for(stopped);
            ::kill(pid_, SIGCONT);
            std::this_thread::sleep_for(running);
          }
        }) {}
  ~FrameThrottle() {
    done_ = true;
    thread_.join();
    ::kill(pid_, SIGCONT);
  }
  FrameThrottle(const FrameThrottle&) = delete;
  FrameThrottle& operator=(const FrameThrottle&) = delete;

 private:
  pid_t pid_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Menus of the bar opened with a click, then the pointer slid onto the next menu with Escape 0 to
// 90 ms later, or Escape then a click on the next, or a click on the next then Escape, over and
// over: at the program's own pace and with its frames slowed to a few a second. ImGui 1.86
// reads the top menu's window as it takes Escape, and a menu switched to from another has none in
// the frame after the switch: the program ended with a segmentation fault within a few tries. It
// keeps answering, and ends cleanly when asked.
TEST_F(OnScreenProgram, MenusSlidBetweenAndClosedWithEscapeLeaveTheWindowAnswering) {
  start({}, std::chrono::seconds(400));
  const auto [width, height] = window->size();
  const auto idle = window->photographWhen("menus-escape-idle", 700, 4, kMenuBar);
  window->focus();
  const std::array<const char*, 5> names{"File", "View", "Edit", "Simulation", "Help"};
  std::array<Region, 5> labels;
  const ScreenText bar(*idle, Region{0, 0, width / 2, 24});
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto found = bar.find(names[i], ScreenText::Match::Lenient);
    ASSERT_TRUE(found.has_value()) << names[i] << " not read on the menu bar: " << bar.all() << " (" << idle->path()
                                   << ")";
    labels[i] = *found;
  }
  // An open menu darkens the scene just below the bar, from its name to the right. The row there is
  // read off the display until it shows the menu open or closed, or the program has ended.
  const int rowWidth = labels.back().x + 16;
  const auto menuOpen = [&](const std::vector<Rgb>& row) {
    for (const Region& label : labels) {
      const Rgb p = row[static_cast<std::size_t>(label.x + 8)];
      if (std::max({p.r, p.g, p.b}) < 70) return true;
    }
    return false;
  };
  const auto showsMenu = [&](bool open) {
    return waitUntil(
        [&] {
          const auto row = readRow(window->id(), 0, 40, rowWidth);
          return !program->running() || (row && menuOpen(*row) == open);
        },
        std::chrono::seconds(30), std::chrono::milliseconds(10)) &&
           program->running();
  };
  // Whether the program still runs; how it ended where not.
  const auto running = [&](const std::string& what) {
    if (program->running()) return true;
    const ProcessOutcome ended = program->wait();
    ADD_FAILURE() << what << ": the program ended with " << ended.exitCode << "\n" << ended.err;
    return false;
  };
  // One run of xdotool: its commands follow each other with no other program in between.
  const auto xdotool = [&](std::vector<std::string> commands) {
    commands.insert(commands.begin(), "xdotool");
    runTool(commands);
  };
  const auto onMenu = [&](std::size_t menu) {
    return std::vector<std::string>{"mousemove", "--window", window->id(), std::to_string(labels[menu].centreX()),
                                    std::to_string(labels[menu].centreY())};
  };
  const auto sleep = [](int ms) { return std::vector<std::string>{"sleep", std::to_string(ms / 1000.0)}; };
  const auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::vector<std::string> click{"click", "1"};
  const std::vector<std::string> escape{"key", "Escape"};
  // The bar's right end, where no menu is: a click there closes an open menu.
  const std::vector<std::string> onBarEnd{"mousemove", "--window", window->id(), std::to_string(width - 12), "8"};
  const std::array<std::pair<std::size_t, std::size_t>, 5> pairs{{{2, 3}, {0, 1}, {1, 2}, {3, 4}, {4, 3}}};

  int tries = 0;
  // Escape comes 0 to 90 ms after the pointer or the click at the program's pace, 0 to 270 ms at
  // slow frames: in the frame of the switch or in a later one.
  const auto tryAll = [&](const std::string& pace, int count, int delayStepMs) {
    for (int i = 0; i < count; ++i, ++tries) {
      const auto [from, to] = pairs[static_cast<std::size_t>(i) % pairs.size()];
      const int delayMs = delayStepMs * (i % 10);
      const int gesture = (i / 5) % 3;
      const std::string what = pace + ", try " + std::to_string(i) + ": " + names[from] + " then " +
                               (gesture == 0   ? std::string("slid onto ") + names[to] + ", Escape"
                                : gesture == 1 ? std::string("Escape, a click on ") + names[to]
                                               : std::string("a click on ") + names[to] + ", Escape") +
                               " " + std::to_string(delayMs) + " ms later";
      xdotool(join({onMenu(from), click}));
      if (!running(what)) return;
      ASSERT_TRUE(showsMenu(true)) << what << ": the click opened no menu";
      if (gesture == 0) xdotool(join({onMenu(to), sleep(delayMs), escape}));
      if (gesture == 1) xdotool(join({escape, sleep(delayMs), onMenu(to), click}));
      if (gesture == 2) xdotool(join({onMenu(to), click, sleep(delayMs), escape}));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!running(what)) return;
      xdotool(join({onBarEnd, click}));
      const bool closed = showsMenu(false);
      if (!running(what)) return;
      ASSERT_TRUE(closed) << what << ": a menu stays open";
    }
  };
  const auto began = std::chrono::steady_clock::now();
  tryAll("at the program's pace", 35, 10);
  if (HasFailure()) return;
  const auto paced = std::chrono::steady_clock::now();
  {
    const FrameThrottle slow(program->pid(), std::chrono::milliseconds(120), std::chrono::milliseconds(30));
    tryAll("at slow frames", 20, 30);
  }
  if (HasFailure()) return;
  std::cout << "[menus] " << std::chrono::duration<double>(paced - began).count() << " s at the program's pace, "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - paced).count() << " s slowed\n";
  EXPECT_EQ(tries, 55);

  xdotool(join({onMenu(0), click}));
  EXPECT_TRUE(showsMenu(true)) << "the File menu did not open after the tries";
  window->photograph("menus-escape-answering");
  window->askToClose();
  expectCleanEnd();
}

// File > Exit clicked while the program is held, as by a long frame, and the pointer moved away at
// once: the events reach it together when it goes on, the pointer's place read then being far from
// Exit. The press and release land where they were given, on Exit, and the program ends.
TEST_F(OnScreenProgram, FileExitClickedWhileTheProgramIsHeldAndThePointerMovedAwayEndsIt) {
  start();
  const int width = window->size().first;
  const auto before = window->photographWhen("held-exit-before", 700, 4, kMenuBar);
  window->focus();
  ASSERT_TRUE(clickFileOpen(*before, "held-exit-menu-open")) << "the click on File opened no menu";
  program->signal(SIGSTOP);
  // One run of xdotool: onto Exit, a click, away to the bar's right end.
  runTool({"xdotool", "mousemove", "--window", window->id(), std::to_string(kExitEntryX), std::to_string(kExitEntryY),
           "click", "1", "mousemove", "--window", window->id(), std::to_string(width - 12), "8"});
  program->signal(SIGCONT);
  // A hang guard: the program takes its held events in its next frame.
  expectCleanEnd(std::chrono::steady_clock::now() + std::chrono::seconds(60));
}

// A check box of the Overview Panel clicked with the program's frames slowed to about one a second,
// the pointer moved away at once: the box toggles.
TEST_F(OnScreenProgram, ACheckBoxClickedAtOneFrameASecondWithThePointerMovedAwayToggles) {
  start();
  const auto [width, height] = window->size();
  const Region overview = overviewPanel();
  std::unique_ptr<Screenshot> idle;
  std::optional<Region> label;
  ASSERT_TRUE(waitUntil(
      [&] {
        idle = window->tryPhotograph("slow-check-box-before");
        if (idle == nullptr) return false;
        label = ScreenText(*idle, overview).find("Drone");
        return label.has_value();
      },
      std::chrono::seconds(120)))
      << "no \"Drone Est.\" in the Overview Panel";
  // The box is left of its label, as tall as the label's line; its tick is drawn in the theme's blue.
  const Region box{label->x - 24, label->centreY() - 9, 20, 18};
  const auto tickPixels = [&](const Screenshot& picture) {
    int tick = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) {
        const Rgb p = picture.at(x, y);
        tick += p.b > 200 && p.r < 60 && p.g > 90 ? 1 : 0;
      }
    }
    return tick;
  };
  ASSERT_GT(tickPixels(*idle), 10) << "\"Drone Est.\" is not ticked at start: " << idle->path();
  window->focus();
  {
    const FrameThrottle slow(program->pid(), std::chrono::milliseconds(900), std::chrono::milliseconds(100));
    runTool({"xdotool", "mousemove", "--window", window->id(), std::to_string(box.centreX()),
             std::to_string(box.centreY()), "click", "1", "mousemove", "--window", window->id(),
             std::to_string(width - 12), "8"});
    // The frames that take the click and its release.
    std::this_thread::sleep_for(std::chrono::seconds(5));
  }
  // A hang guard: the click and its release have been taken by now, at most a few frames later.
  std::unique_ptr<Screenshot> after;
  const bool toggled = waitUntil(
      [&] {
        after = window->tryPhotograph("slow-check-box-after");
        return after != nullptr && tickPixels(*after) == 0;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(toggled) << "the check box " << box << " is still ticked: see " << idle->path() << " and "
                       << (after ? after->path().string() : std::string("no picture"));
  window->askToClose();
  expectCleanEnd();
}

// File clicked open, then Right: ImGui moves from the menu to View on the bar, and the speed, which
// Right steps where ImGui leaves it, stays.
TEST_F(OnScreenProgram, RightInAMenuOpenedWithAClickMovesToTheNextMenuAndLeavesTheSpeed) {
  start();
  const auto [width, height] = window->size();
  const Region overview = overviewPanel();
  ASSERT_TRUE(readUntilShown(*window, "arrow-in-menu-idle", overview, "Speed: 1.0x"));
  const auto idle = window->photograph("arrow-in-menu-idle");
  const ScreenText bar(*idle, Region{0, 0, width / 2, 24});
  const auto view = bar.find("View", ScreenText::Match::Lenient);
  ASSERT_TRUE(view.has_value()) << "View not read on the menu bar: " << bar.all();
  const Region aroundView{view->x - 8, 2, view->width + 16, 20};
  window->focus();
  ASSERT_TRUE(clickFileOpen(*idle, "arrow-in-menu-open")) << "the click on File opened no menu";
  window->key("Right");
  // The File menu closes and the navigation cursor frames View.
  std::unique_ptr<Screenshot> moved;
  ASSERT_TRUE(waitUntil(
      [&] {
        moved = window->tryPhotograph("arrow-in-menu-moved");
        return moved != nullptr && moved->at(kExitEntryX, kExitEntryY) == idle->at(kExitEntryX, kExitEntryY) &&
               changedShare(*idle, *moved, aroundView) >= 0.05;
      },
      std::chrono::seconds(60)))
      << "Right did not move from the File menu to View: see " << (moved ? moved->path().string() : std::string());
  const auto after = window->photograph("arrow-in-menu-after");
  const ScreenText shown(*after, overview);
  EXPECT_TRUE(shown.find("Speed: 1.0x").has_value()) << shown.all() << "\n(" << after->path() << ")";
  window->askToClose();
  expectCleanEnd();
}

// Edit clicked open, then Left and Right a moment apart in one run of xdotool, at the program's pace
// and with its frames slowed to two a second: ImGui takes both arrows, its cursor on the bar going
// to View and back to Edit, and the speed, which an arrow steps where ImGui leaves it, stays.
TEST_F(OnScreenProgram, LeftAndRightSoonAfterEditIsClickedOpenEndOnEditAndLeaveTheSpeed) {
  using std::chrono::milliseconds;
  struct Pace {
    const char* name;
    const char* pictures;
    milliseconds stopped;  // how the frames are slowed; not at all when zero
    milliseconds running;
    const char* apartS;  // between the arrows
  };
  const std::array<Pace, 2> paces{{
      {"at the program's pace", "left-right-paced", milliseconds(0), milliseconds(0), "0.06"},
      {"at two frames a second", "left-right-slowed", milliseconds(450), milliseconds(50), "0.5"},
  }};
  for (const Pace& pace : paces) {
    SCOPED_TRACE(pace.name);
    const std::string name = pace.pictures;
    start();
    const int width = window->size().first;
    const Region overview = overviewPanel();
    ASSERT_TRUE(readUntilShown(*window, name + "-idle", overview, "Speed: 1.0x"));
    const auto idle = window->photograph(name + "-idle");
    const ScreenText bar(*idle, Region{0, 0, width / 2, 24});
    std::array<Region, kMenuNames.size()> labels;
    for (std::size_t i = 0; i < kMenuNames.size(); ++i) {
      const auto found = bar.find(kMenuNames[i], ScreenText::Match::Lenient);
      ASSERT_TRUE(found.has_value()) << kMenuNames[i] << " not read on the menu bar: " << bar.all();
      labels[i] = *found;
    }
    const auto framedNames = [&](const Screenshot& picture) {
      std::string framed;
      for (std::size_t i = 0; i < kMenuNames.size(); ++i) {
        if (!framedByTheNavigationCursor(picture, labels[i])) continue;
        framed += (framed.empty() ? "" : " ") + std::string(kMenuNames[i]);
      }
      return framed;
    };
    const Region& edit = labels[2];
    // The open menu hangs below its name, over the scene.
    const Region belowEdit{edit.x, 30, 100, 20};
    window->focus();
    window->click(edit, "Edit");
    ASSERT_TRUE(waitUntil(
        [&] {
          const auto open = window->tryPhotograph(name + "-open");
          return open != nullptr && changedShare(*idle, *open, belowEdit) >= 0.5;
        },
        std::chrono::seconds(60)))
        << "the click on Edit opened no menu";
    std::unique_ptr<Screenshot> after;
    std::string framed;
    {
      std::optional<FrameThrottle> slow;
      if (pace.stopped.count() > 0) slow.emplace(program->pid(), pace.stopped, pace.running);
      runTool({"xdotool", "key", "--window", window->id(), "Left", "sleep", pace.apartS, "key", "--window",
               window->id(), "Right"});
      // A hang guard: ImGui takes the arrows within a few frames.
      waitUntil(
          [&] {
            after = window->tryPhotograph(name + "-after");
            framed = after != nullptr ? framedNames(*after) : std::string();
            return framed == "Edit";
          },
          std::chrono::seconds(60));
    }
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(framed, "Edit") << "the names the bar's navigation cursor frames: see " << after->path();
    const ScreenText shown(*after, overview);
    EXPECT_TRUE(shown.find("Speed: 1.0x").has_value()) << shown.all() << "\n(" << after->path() << ")";
    window->askToClose();
    expectCleanEnd();
  }
}

// Edit > Simulation parameters, Save As New in the editor's foot, Cancel in its dialog, then Right:
// ImGui shows its navigation cursor on Save As New, where the dialog gave the keyboard back, and the
// speed stays. Each step is photographed (save-as-cancel-*.png).
TEST_F(OnScreenProgram, RightAfterTheSaveAsNewDialogIsCancelledShowsTheCursorOnSaveAsNewAndLeavesTheSpeed) {
  start();
  const auto [width, height] = window->size();
  const Region overview = overviewPanel();
  const Region whole{0, 0, width, height};
  ASSERT_TRUE(readUntilShown(*window, "save-as-cancel-1-idle", overview, "Speed: 1.0x"));
  const auto idle = window->photograph("save-as-cancel-1-idle");
  const ScreenText bar(*idle, Region{0, 0, width / 2, 24});
  const auto edit = bar.find("Edit", ScreenText::Match::Lenient);
  ASSERT_TRUE(edit.has_value()) << "Edit not read on the menu bar: " << bar.all();
  // Photographs the window until the phrase is read in the region: the picture and the phrase's
  // place, none by the hang guard.
  std::unique_ptr<Screenshot> step;
  const auto stepPicture = [&] { return step != nullptr ? step->path().string() : std::string("no picture"); };
  const auto shownAt = [&](const std::string& picture, const Region& region, const std::string& phrase) {
    std::optional<Region> place;
    waitUntil(
        [&] {
          step = window->tryPhotograph(picture);
          place = step != nullptr ? ScreenText(*step, region).find(phrase) : std::nullopt;
          return place.has_value();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(300));
    return place;
  };
  window->focus();
  window->click(*edit, "Edit");
  const auto entry = shownAt("save-as-cancel-2-edit-menu", Region{0, 24, width / 2, 80}, "Simulation parameters");
  ASSERT_TRUE(entry.has_value()) << "no Simulation parameters under Edit: see " << stepPicture();
  window->click(*entry, "Simulation parameters");
  const auto saveAsNew = shownAt("save-as-cancel-3-editor", whole, "Save As New");
  ASSERT_TRUE(saveAsNew.has_value()) << "no editor with Save As New: see " << stepPicture();
  window->click(*saveAsNew, "Save As New");
  const auto cancel = shownAt("save-as-cancel-4-dialog", whole, "Cancel");
  ASSERT_TRUE(cancel.has_value()) << "no dialog with Cancel: see " << stepPicture();
  // The dialog is modal: it dims all behind it, the menu bar too, until it closes.
  ASSERT_NE(step->at(700, 4), kMenuBar) << step->path();
  window->click(*cancel, "Cancel");
  ASSERT_TRUE(waitUntil(
      [&] {
        step = window->tryPhotograph("save-as-cancel-5-cancelled");
        return step != nullptr && step->at(700, 4) == kMenuBar;
      },
      std::chrono::seconds(60)))
      << "the dialog stays after Cancel: see " << stepPicture();
  window->key("Right");
  // A hang guard: the cursor shows in the frame that takes the arrow.
  std::unique_ptr<Screenshot> after;
  const bool framed = waitUntil(
      [&] {
        after = window->tryPhotograph("save-as-cancel-6-right");
        return after != nullptr && framedByTheNavigationCursor(*after, *saveAsNew);
      },
      std::chrono::seconds(60));
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(framed) << "no navigation cursor on Save As New after Right: see " << after->path();
  const ScreenText shown(*after, overview);
  EXPECT_TRUE(shown.find("Speed: 1.0x").has_value()) << shown.all() << "\n(" << after->path() << ")";
  window->askToClose();
  expectCleanEnd();
}

// In waypoint mode a left click on the ground opens Confirm Waypoint holding the point under the
// click. Given while the program is held, as by a long frame, with the pointer moved far away at
// once, the click reaches the program with the pointer's later place: the dialog still holds the
// point under the click, the one a click given there with a pause and the pointer left there shows.
TEST_F(OnScreenProgram, AWaypointClickedWhileTheProgramIsHeldAndThePointerMovedAwayHoldsThePointUnderTheClick) {
  // Ground left of the pad, clear of the drone, the panels and the waypoints; the camera keeps still
  // meanwhile (no key moves it, no middle button drags it).
  constexpr int kGroundX = 400;
  constexpr int kGroundY = 650;
  start();
  const auto [width, height] = window->size();
  const Region whole{0, 0, width, height};
  window->photographWhen("held-waypoint-idle", 700, 4, kMenuBar);
  window->focus();
  window->key("t");
  // The mode's yellow sign in the top left corner (white text on yellow, which the reader misses).
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto picture = window->tryPhotograph("held-waypoint-mode");
        if (picture == nullptr) return false;
        const Rgb p = picture->at(16, 106);
        return p.r > 150 && p.g > 150 && p.b < 100;
      },
      std::chrono::seconds(60)))
      << "no sign of waypoint mode after t";
  // Where the camera stands, as the panel in the bottom left corner writes it: "(x, y, z)" (the
  // reader takes some of the ground around the panel for letters).
  const auto camera = [&](const std::string& picture) {
    const std::string text = ScreenText(*window->photograph(picture), Region{0, height - 32, 240, 30}).all();
    const std::size_t open = text.rfind('(');
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find(')', open);
    return close == std::string::npos ? text : text.substr(open, close - open + 1);
  };
  const std::string cameraBefore = camera("held-waypoint-camera-before");

  // The dialog's point: the three number fields left of "Position [m]", read off the whole window
  // (the dialog opens where the pointer is as it opens), and the place of its Cancel.
  struct Point {
    std::array<double, 3> xyz;
    std::string picture;
    Region cancel;
  };
  const auto shownPoint = [](const Screenshot& picture, const ScreenText& text) -> std::optional<Point> {
    const auto label = text.find("Position");
    const auto cancel = text.find("Cancel");
    if (!label || !cancel) return std::nullopt;
    std::vector<Word> row;
    for (const Word& word : text.words()) {
      if (std::abs(word.box.centreY() - label->centreY()) <= 6 && word.box.x < label->x) row.push_back(word);
    }
    std::sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.box.x < b.box.x; });
    // The reader gives a minus sign as a dash at times, and at times as a word of its own; the point
    // as a comma at times.
    std::vector<std::string> numbers;
    bool minus = false;
    for (const Word& word : row) {
      std::string number = word.text;
      for (const auto& [read, meant] : std::vector<std::pair<std::string, std::string>>{
               {"\u2014", "-"}, {"\u2013", "-"}, {"\u2212", "-"}, {",", "."}}) {
        for (auto at = number.find(read); at != std::string::npos; at = number.find(read)) {
          number.replace(at, read.size(), meant);
        }
      }
      if (number == "-") {
        minus = true;
        continue;
      }
      numbers.push_back((minus ? "-" : "") + number);
      minus = false;
    }
    if (numbers.size() < 3) return std::nullopt;
    Point point{{}, picture.path().string(), *cancel};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string& number = numbers[numbers.size() - 3 + i];
      char* end = nullptr;
      point.xyz[i] = std::strtod(number.c_str(), &end);
      if (number.empty() || *end != '\0') return std::nullopt;
    }
    return point;
  };
  // Photographs the window until the dialog's point is read (a hang guard only).
  const auto dialogPoint = [&](const std::string& name) {
    std::optional<Point> point;
    waitUntil(
        [&] {
          const auto picture = window->tryPhotograph(name);
          point = picture != nullptr ? shownPoint(*picture, ScreenText(*picture, whole)) : std::nullopt;
          return point.has_value();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(300));
    return point;
  };

  // A click with a pause: the pointer rests on the ground until the program shows the point under it
  // in a tooltip beside it (dark over the lit ground).
  window->pointAt(kGroundX, kGroundY);
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto picture = window->tryPhotograph("held-waypoint-pointed");
        if (picture == nullptr) return false;
        const Rgb p = picture->at(kGroundX + 10, kGroundY + 8);
        return std::max({p.r, p.g, p.b}) < 60;
      },
      std::chrono::seconds(60)))
      << "no tooltip beside the pointer on the ground";
  runTool({"xdotool", "click", "1"});
  const auto paused = dialogPoint("held-waypoint-paused-dialog");
  ASSERT_TRUE(paused.has_value()) << "the click on the ground opened no dialog with a point";
  window->click(paused->cancel, "Cancel");
  // The dialog, dark over the ground, has gone from left of its Cancel (the gap to Confirm).
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto picture = window->tryPhotograph("held-waypoint-cancelled");
        if (picture == nullptr) return false;
        int brightest = 0;
        for (int y = paused->cancel.centreY() - 3; y < paused->cancel.centreY() + 3; ++y) {
          for (int x = paused->cancel.x - 14; x < paused->cancel.x - 10; ++x) {
            const Rgb p = picture->at(x, y);
            brightest = std::max({brightest, p.r, p.g, p.b});
          }
        }
        return brightest >= 60;
      },
      std::chrono::seconds(60)))
      << "the dialog stays after Cancel";
  ASSERT_EQ(camera("held-waypoint-camera-after"), cameraBefore) << "the camera moved between the clicks";

  program->signal(SIGSTOP);
  // One run of xdotool: onto the same point, a click, away to the bar's right end.
  runTool({"xdotool", "mousemove", "--window", window->id(), std::to_string(kGroundX), std::to_string(kGroundY),
           "click", "1", "mousemove", "--window", window->id(), std::to_string(width - 12), "8"});
  program->signal(SIGCONT);
  const auto held = dialogPoint("held-waypoint-held-dialog");
  ASSERT_TRUE(held.has_value()) << "the click given while the program was held opened no dialog with a point";
  const auto said = [](const Point& point) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", point.xyz[0], point.xyz[1], point.xyz[2]);
    return std::string(text) + " in " + point.picture;
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(held->xyz[i], paused->xyz[i], 0.02)
        << "coordinate " << i << ": held " << said(*held) << ", with a pause " << said(*paused);
  }
  window->askToClose();
  expectCleanEnd();
}

}  // namespace
}  // namespace aerovant::e2e
