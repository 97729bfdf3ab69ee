// A person's whole session in the real program's window, driven with keys and clicks and read off
// the screen: fly the default mission started from the Simulation menu, look at the results and the
// plots, replay the run from the run history, save an edited copy of the mission, fly it and close
// the window during that run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/temp_root.hpp"
#include "e2e_support.hpp"
#include "screen_driver.hpp"

namespace aerovant::e2e {
namespace {

using namespace std::chrono_literals;

// ctest ends the session at 600 s without a word of where it was: its waits share a budget that
// ends before that, leaving room for a last click's pointings and the program's end, and a wait
// that runs out says which step it was and what the screen showed.
constexpr auto kSessionBudget = 480s;

// Numbers with a decimal point on the line of a text that holds the given word.
std::vector<double> numbersOnLineOf(const ScreenText& text, const std::string& word) {
  std::vector<double> numbers;
  for (const Word& w : text.words()) {
    if (w.text != word) continue;
    for (const Word& other : text.words()) {
      if (other.line != w.line) continue;
      static const std::regex decimal(R"(^-?\d+\.\d+$)");
      if (std::regex_match(other.text, decimal)) numbers.push_back(std::stod(other.text));
    }
    break;
  }
  return numbers;
}

// Where a time plot's area begins under its title, and the highest row of its first axis's lines
// (the true value in deep sky blue, the estimate in orange) right of its legend; -1 when not found.
struct PlotFit {
  int areaTop = -1;
  int lineTop = -1;
};

// The rows between a fitted axis's top and its highest line: the line (a pixel and a half either side of
// its row) clear of the border, and no more than the margin of a plot of the default height allows.
constexpr int kLeastMarginRows = 3;
constexpr int kMostMarginRows = 16;

bool trueLine(Rgb c) { return c.b > 150 && c.r < 60 && c.g > 100 && c.g < c.b; }
bool estimateLine(Rgb c) { return c.r > 120 && c.g > 50 && c.g * 4 < c.r * 3 && c.b < 60; }

bool near(Rgb a, Rgb b, int by) {
  return std::abs(a.r - b.r) <= by && std::abs(a.g - b.g) <= by && std::abs(a.b - b.b) <= by;
}

// The area's border and background, lighter than the window's background around the plot.
bool plotArea(Rgb c) { return near(c, {66, 82, 99}, 10) || near(c, {46, 51, 61}, 8); }

PlotFit plotFitUnder(const Screenshot& picture, const Region& title) {
  PlotFit fit;
  const int below = title.y + title.height;
  std::vector<int> tops;
  for (const int x : {title.centreX() - 200, title.centreX(), title.centreX() + 200}) {
    for (int y = below; y < below + 40; ++y) {
      if (plotArea(picture.at(x, y))) {
        tops.push_back(y);
        break;
      }
    }
  }
  if (tops.size() != 3) return fit;
  std::sort(tops.begin(), tops.end());
  fit.areaTop = tops[1];
  for (int y = fit.areaTop - 2; y < fit.areaTop + 150; ++y) {
    for (int x = title.centreX() - 280; x < title.centreX() + 330; ++x) {
      if (trueLine(picture.at(x, y)) || estimateLine(picture.at(x, y))) {
        fit.lineTop = y;
        return fit;
      }
    }
  }
  return fit;
}

bool referenceYellow(Rgb c) { return c.r > 200 && c.g > 200 && c.b < 90; }

// The row of a region most filled with yellow when at least 300 of its pixels are (a reference
// line across a plot; a time cursor is upright, a legend's swatch small), with the line's left end.
struct YellowLine {
  int row = -1;
  int left = -1;
};

std::optional<YellowLine> yellowLineIn(const Screenshot& picture, const Region& region) {
  YellowLine best;
  int most = 0;
  for (int y = region.y; y < std::min(region.y + region.height, picture.height()); ++y) {
    int yellow = 0;
    int left = -1;
    for (int x = region.x; x < std::min(region.x + region.width, picture.width()); ++x) {
      if (!referenceYellow(picture.at(x, y))) continue;
      ++yellow;
      if (left < 0) left = x;
    }
    if (yellow > most) {
      most = yellow;
      best = {y, left};
    }
  }
  if (most < 300) return std::nullopt;
  return best;
}

// The windows the program lays out at fixed fractions of its viewport; the texts inside are found
// by reading them, as a person finds a button by its label.
class OnScreenPersonSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    // A fresh root as the README's command gives the window: the build's working root.
    fs::copy(fs::path(AEROVANT_WORKING_ROOT), root.path(), fs::copy_options::recursive);
  }

  void start() {
    deadline = std::chrono::steady_clock::now() + kSessionBudget;
    program = std::make_unique<ProgramRun>(root.path(), ProcessOptions{std::chrono::seconds(570)});
    window = std::make_unique<ProgramWindow>(program->pid());
    window->photographWhen("person-0-start", 700, 4, kMenuBar);
    const auto [w, h] = window->size();
    width = w;
    height = h;
    window->focus();
  }

  // Places of the program's windows, from the fractions of the viewport it gives them.
  Region overview() const {
    const int x = static_cast<int>(0.83 * width);
    const int y = static_cast<int>(0.33 * height);
    return {x, y, width - x, height - y};
  }
  // Where the manager, the plots and "Mission Complete" open at the default size: between 0.2 and
  // 0.8 of the viewport's width (right of the sensor status), 0.075 and 0.8 of its height (each a
  // part of it, the one opened from another above and left of it).
  Region centreWindow() const {
    return {static_cast<int>(0.2 * width), static_cast<int>(0.075 * height), static_cast<int>(0.6 * width),
            static_cast<int>(0.725 * height)};
  }
  Region plotsRegion() const {
    return {static_cast<int>(0.2 * width), static_cast<int>(0.075 * height), static_cast<int>(0.525 * width),
            static_cast<int>(0.655 * height)};
  }
  Region editor() const {
    return {static_cast<int>(0.2 * width), static_cast<int>(0.075 * height), static_cast<int>(0.56 * width),
            static_cast<int>(0.655 * height)};
  }
  Region menus() const { return {0, 0, 320, 200}; }
  // Whether the minimap shows in the top-right corner: its plot's dark ground, where the scene's
  // floor shows without it (green over blue), fills a patch in the plot's lower right (left of the
  // legend beside it).
  static bool minimapShown(const Screenshot& picture) {
    int dark = 0;
    int total = 0;
    for (int y = static_cast<int>(0.16 * picture.height()); y < static_cast<int>(0.18 * picture.height()); ++y) {
      for (int x = static_cast<int>(0.89 * picture.width()); x < static_cast<int>(0.91 * picture.width()); ++x) {
        const Rgb c = picture.at(x, y);
        dark += c.b >= c.g && c.r + c.g + c.b < 300 ? 1 : 0;
        ++total;
      }
    }
    return 2 * dark > total;
  }
  // The notifications at the top right, over the minimap.
  Region notices() const {
    return {static_cast<int>(0.83 * width), static_cast<int>(0.04 * height), width - static_cast<int>(0.83 * width),
            static_cast<int>(0.4 * height)};
  }
  // The replay bar's time line, centred on the bar's last line (the bar is see-through: the less
  // of the scene around the text, the better it reads).
  Region replayTimeLine() const { return {width / 2 - 200, height - 40, 400, 32}; }

  // What a look at a region found: the picture, what was read on it and where the phrase is.
  struct Seen {
    std::unique_ptr<Screenshot> picture;
    std::unique_ptr<ScreenText> text;
    Region place;
  };

  // Names the step the session is at, in what it prints (printed at once: ctest keeps what a test
  // printed before it ended it) and in the failure of any wait during the step.
  void step(const std::string& what) {
    currentStep = what;
    std::cout << "[session] step: " << what << " (at "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - (deadline - kSessionBudget)).count()
              << " s)" << std::endl;
  }

  // A wait's own limit, or the time left of the session's budget when that is shorter.
  std::chrono::seconds within(std::chrono::seconds limit) const {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
    return std::clamp(left, 0s, limit);
  }

  // Fails the session at its step, with what the whole window shows now read off it.
  [[noreturn]] void failStep(const std::string& what) const {
    std::string shown = "(the window could not be photographed)";
    if (window != nullptr) {
      if (const auto shot = window->tryPhotograph("person-failed-step")) {
        shown = ScreenText(*shot, Region{0, 0, width, height}).all() + "\n(" + shot->path().string() + ")";
      }
    }
    const bool late = std::chrono::steady_clock::now() >= deadline;
    throw std::runtime_error("at the step \"" + currentStep + "\": " + what + afterLastClick() +
                             (late ? " (the session's time ran out)" : "") + "; the window showed:\n" + shown);
  }

  // Polls until the condition holds, or fails the step saying what did not happen.
  void waitFor(const std::function<bool()>& condition, std::chrono::seconds limit, const std::string& what) const {
    if (!waitUntil(condition, within(limit), 200ms)) failStep(what);
  }

  // Photographs and reads a region until the phrase shows (frames are slow under a software renderer).
  Seen waitForPhrase(const std::string& picture, Region region, const std::string& phrase,
                     std::chrono::seconds limit = 60s) {
    return waitForPhrases(picture, region, {phrase}, limit);
  }

  // Photographs and reads a region until all the phrases show on one picture; the place is the first
  // phrase's. What is checked on a picture is what was waited for: never one lucky reading.
  Seen waitForPhrases(const std::string& picture, Region region, const std::vector<std::string>& phrases,
                      std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + within(limit);
    std::string lastRead;
    std::string missing = phrases.front();
    for (;;) {
      Seen seen;
      seen.picture = window->tryPhotograph(picture);
      if (seen.picture != nullptr) {
        seen.text = std::make_unique<ScreenText>(*seen.picture, region);
        const auto absent = std::find_if(phrases.begin(), phrases.end(),
                                         [&](const std::string& phrase) { return !seen.text->find(phrase); });
        if (absent == phrases.end()) {
          seen.place = *seen.text->find(phrases.front());
          return seen;
        }
        missing = *absent;
        lastRead = seen.text->all();
      }
      if (std::chrono::steady_clock::now() >= end) {
        const bool late = std::chrono::steady_clock::now() >= deadline;
        throw std::runtime_error("at the step \"" + currentStep + "\": \"" + missing + "\" did not show in " +
                                 picture + afterLastClick() + (late ? " (the session's time ran out)" : "") +
                                 "; read there:\n" + lastRead);
      }
      std::this_thread::sleep_for(300ms);
    }
  }

  // Reads a phrase and clicks it once the program shows the pointer on it (see ProgramWindow::click).
  Region clickPhrase(const std::string& picture, Region region, const std::string& phrase) {
    const Region place = waitForPhrase(picture, region, phrase).place;
    window->click(place, "\"" + phrase + "\"");
    return place;
  }

  // Clicks a phrase once and waits for what the click shows. The phrase is never read again: a
  // click may change its look (a selected row's highlight hides its text from the reader), and a
  // click the program showed under its pointer and then ignored fails the test.
  void clickPhraseToShow(const std::string& picture, Region region, const std::string& phrase,
                         const std::string& shown) {
    clickPhrase(picture, region, phrase);
    waitForPhrase(picture, region, shown, 120s);
  }

  // Photographs and reads a region until the phrase no longer shows there.
  void waitUntilGone(const std::string& picture, Region region, const std::string& phrase) {
    waitFor(
        [&] {
          const auto shot = window->tryPhotograph(picture);
          return shot != nullptr && !ScreenText(*shot, region).find(phrase);
        },
        120s, "\"" + phrase + "\" stayed in " + picture);
  }

  // Said with a failure after a click: which click, given once where the program showed its pointer.
  std::string afterLastClick() const {
    if (window == nullptr || window->lastClick().empty()) return "";
    return " after the click on " + window->lastClick() + ", given once where the program showed its pointer";
  }

  std::vector<fs::path> runFolders() const {
    std::vector<fs::path> folders;
    const fs::path runs = root / "runs";
    if (fs::is_directory(runs)) {
      // Run folders only: the runs folder also holds the lock file of the run numbers.
      for (const auto& entry : fs::directory_iterator(runs)) {
        if (entry.is_directory()) folders.push_back(entry.path());
      }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
  }

  testing::TempRoot root;
  std::chrono::steady_clock::time_point deadline;
  std::string currentStep = "starting the program";
  std::unique_ptr<ProgramRun> program;
  std::unique_ptr<ProgramWindow> window;
  int width = 0;
  int height = 0;
};

TEST_F(OnScreenPersonSession, FliesTheDefaultMissionReplaysItSavesAnEditedCopyAndClosesDuringItsRun) {
  // Wall-clock milestones, for the figures (software rendering makes every frame slow).
  const auto begun = std::chrono::steady_clock::now();
  const auto lap = [&](const char* what) {
    std::cout << "[session] " << what << " after "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count() << " s\n";
  };
  start();
  // The overview's buttons keep their places while a live session is idle (and its top row always):
  // read once, clicked later without reading again.
  const Seen idle = waitForPhrases("person-0-start", overview(), {"Uninitialized", "Menu", "Edit", "Start", "Plots"});
  const auto overviewButton = [&](const std::string& label) {
    const auto place = idle.text->find(label);
    if (!place) throw std::runtime_error("no \"" + label + "\" in the overview: " + idle.text->all());
    return *place;
  };
  const Region menuButton = overviewButton("Menu");
  const Region editButton = overviewButton("Edit");
  const Region startButton = overviewButton("Start");

  step("start the default mission from the Simulation menu at twice the speed");
  // Start the default mission from the Simulation menu and play it at twice the speed (RIGHT ten times).
  clickPhraseToShow("person-0-simulation-menu", menus(), "Simulation", "Start Simulation");
  clickPhrase("person-0-simulation-menu", menus(), "Start Simulation");
  waitFor([&] { return !runFolders().empty(); }, 120s, "no run folder");
  const fs::path first = runFolders().front();
  for (int i = 0; i < 10; ++i) window->key("Right");
  waitForPhrase("person-1-overview-running", overview(), "Running");
  // The speed stays when the run ends: on a slow machine it may be read only then.
  waitForPhrase("person-1-speed", overview(), "Speed: 2.0x");

  // The mission ends the run by itself and the results window opens.
  step("the first run flies to its end");
  waitFor([&] { return fs::exists(first / "summary.json"); }, 120s, "the first run did not end");
  lap("the first run ended");
  {
    const Seen complete =
        waitForPhrases("person-3-mission-complete", centreWindow(),
                       {"Mission Status: SUCCESS", "Triggered by event: Home Reached", "Not processed: 3 | 0 | 0"});
    // The outcome is drawn in green.
    const Region& status = complete.place;
    int green = 0;
    for (int y = status.y; y < status.y + status.height; ++y) {
      for (int x = status.x; x < status.x + status.width; ++x) {
        const Rgb c = complete.picture->at(x, y);
        green += c.g > 200 && c.r < 90 && c.b < 90 ? 1 : 0;
      }
    }
    EXPECT_GT(green, 20) << "the outcome is not green in " << complete.picture->path();
  }

  step("read the altitude plot of the run");
  // The plots of the whole run, opened and closed again with the overview's button.
  const Region plots = overviewButton("Plots");
  window->click(plots, "Plots");
  waitForPhrase("person-2-plots", centreWindow(), "Display Events");
  std::optional<Region> batteryTab;
  {
    // The altitude plot, third of its tab: the wheel brings it up. Its axis fits the data with a margin
    // of a twentieth of its span, so the highest altitude drawn (the true one in deep sky blue or the
    // estimate in orange) lies about ten pixels below the top of its area: off the border, close to
    // it. How high that is depends on the frames: every history slot due since the last frame holds
    // the values of that frame, so slow frames can step past the 10 m of the second waypoint.
    const Region plotsWindow = plotsRegion();
    std::optional<Seen> altitude;
    PlotFit fit;
    const auto end = std::chrono::steady_clock::now() + within(90s);
    while (std::chrono::steady_clock::now() < end) {
      Seen look = waitForPhrases("person-2-plots", plotsWindow, {"Display Events", "Battery"});
      const auto title = look.text->find("Z Over Time (ENU)");
      if (!title || title->y >= plotsWindow.y + plotsWindow.height - 100) {
        window->scrollDown(plotsWindow.centreX(), plotsWindow.y + plotsWindow.height * 2 / 3, 2);
        continue;
      }
      // In view: no more turning (a plot that has just come into view may show its default limits for
      // a frame, so look again rather than turn past it).
      fit = plotFitUnder(*look.picture, *title);
      look.place = *title;
      altitude = std::move(look);
      if (fit.lineTop >= 0 && fit.lineTop - fit.areaTop >= kLeastMarginRows &&
          fit.lineTop - fit.areaTop <= kMostMarginRows) {
        break;
      }
    }
    if (!altitude) failStep("the altitude plot did not show");
    batteryTab = altitude->text->find("Battery");
    ASSERT_GE(fit.areaTop, 0) << "no plot area under the altitude plot's title in " << altitude->picture->path();
    ASSERT_GE(fit.lineTop, 0) << "no altitude line in " << altitude->picture->path();
    EXPECT_GE(fit.lineTop - fit.areaTop, kLeastMarginRows)
        << "the altitude axis leaves no margin: its highest line is " << fit.lineTop - fit.areaTop
        << " pixels below the top in " << altitude->picture->path();
    EXPECT_LE(fit.lineTop - fit.areaTop, kMostMarginRows)
        << "the altitude axis does not fit its data: its highest line is " << fit.lineTop - fit.areaTop
        << " pixels below the top in " << altitude->picture->path();
  }
  lap("the altitude plot was read");
  {
    step("find the failsafe line in the Battery tab");
    // Battery: the state of charge's failsafe line, yellow, lies across its plot where the axis reads
    // 20 %, however far above it the charge stayed. Found by its colour (no other plot of the tab
    // draws a long yellow line) while the wheel turns: the tabs share one scrolled region, left at
    // the altitude plot, third of its tab as the state of charge is of its own.
    ASSERT_TRUE(batteryTab) << "no Battery tab among the plots' tabs";
    const Region plotsWindow = plotsRegion();
    window->click(*batteryTab, "the Battery tab");
    // Any of the tab's plot titles: however the shared region is scrolled, one is in view.
    waitFor(
        [&] {
          const auto shot = window->tryPhotograph("person-2-battery");
          if (shot == nullptr) return false;
          const ScreenText text(*shot, plotsWindow);
          for (const char* title : {"Voltage", "Current", "State of Charge", "Temperature", "Power Consumption"}) {
            if (text.find(title)) return true;
          }
          return false;
        },
        120s, "the Battery tab's plots did not show");
    const Region plotsArea{plotsWindow.x, plotsWindow.y + 110, plotsWindow.width, plotsWindow.height - 114};
    const int wheelX = plotsWindow.centreX();
    const int wheelY = plotsWindow.y + plotsWindow.height * 2 / 3;
    std::unique_ptr<Screenshot> look;
    std::optional<YellowLine> line;
    for (int turn = 0; turn < 16 && !line; ++turn) {
      look = window->tryPhotograph("person-2-battery");
      // Only a line whose axis label is in view whole: the scrolled region cuts a plot at its foot.
      if (look != nullptr) line = yellowLineIn(*look, Region{plotsArea.x, plotsArea.y + 14, plotsArea.width,
                                                             plotsArea.height - 44});
      if (line) break;
      if (turn < 8) {
        window->scrollDown(wheelX, wheelY, 1);
      } else {
        window->scrollUp(wheelX, wheelY, 1);
      }
    }
    ASSERT_TRUE(look != nullptr && line) << "no yellow failsafe line in the Battery tab";
    // The axis label beside it, read on its own (short numbers read badly among other text).
    const ScreenText label(*look, Region{std::max(0, line->left - 50), line->row - 12, 52, 24});
    EXPECT_TRUE(label.find("20")) << "the failsafe line at row " << line->row << " is not where the axis reads 20 %: "
                                  << label.all() << " in " << look->path();
  }
  lap("the failsafe line was seen");
  window->click(plots, "Plots");
  {
    step("close the results window");
    // The results window's own Close (the last "Close" of its action row, after "Reset & Close").
    const Seen complete = waitForPhrase("person-3-mission-complete", centreWindow(), "Mission Status: SUCCESS");
    std::optional<Region> close;
    for (const Word& w : complete.text->words()) {
      if (w.text == "Close" && (!close || w.box.x > close->x)) close = w.box;
    }
    ASSERT_TRUE(close) << complete.text->all();
    window->click(*close, "Close");
    waitFor(
        [&] {
          const auto shot = window->tryPhotograph("person-3-results-closed");
          return shot != nullptr && !ScreenText(*shot, centreWindow()).find("Mission Status: SUCCESS");
        },
        120s, "the results window stayed");
  }
  lap("the results window was closed");

  step("reset the run and load its replay from the run history");
  // R resets the ended run; the run history is in the File menu.
  window->key("r");
  waitForPhrase("person-3-after-reset", overview(), "Uninitialized");
  window->click(Region{14, 6, 12, 8}, "File");
  clickPhrase("person-4-file-menu", menus(), "Runs Menu");
  clickPhraseToShow("person-4-run-history", centreWindow(), "Internal Backup Default", "Selected Run Details");
  // The details' lines may hold more than their pane: the wheel brings the last ones up ("Load
  // Replay" stands on the pane's title line).
  const Region manager = centreWindow();
  window->scrollDown(manager.centreX(), manager.y + manager.height - 60, 5);
  {
    const Seen details =
        waitForPhrases("person-4-run-history", manager, {"Load Replay", "Ended with: internal_terminated"});
    window->click(details.place, "Load Replay");
  }

  step("read the loaded replay's time line");
  // The replay opens paused at its start; the manager closes with its overview button.
  waitForPhrase("person-5-replay-loaded", overview(), "Replay");
  lap("the replay was loaded");
  {
    // The time line: the time and the duration, both read on one picture.
    std::vector<double> times;
    waitFor(
        [&] {
          const auto shot = window->tryPhotograph("person-5-replay-loaded");
          if (shot == nullptr) return false;
          times = numbersOnLineOf(ScreenText(*shot, replayTimeLine()), "Time");
          return times.size() == 2;
        },
        60s, "the replay's time line did not read");
    EXPECT_EQ(times[0], 0.0);
    EXPECT_NEAR(times[1], readJsonFile(first / "summary.json")["metadata"]["runtime_us"].get<double>() * 1e-6, 0.01);
  }
  step("play the replay to its end");
  window->click(menuButton, "Menu");
  waitUntilGone("person-5-manager-closed", centreWindow(), "Run History");
  for (int i = 0; i < 10; ++i) window->key("Right");
  window->key("p");
  // Played to its end: the time line reads the duration twice.
  std::vector<double> times;
  waitFor(
      [&] {
        const auto shot = window->tryPhotograph("person-6-replay-end");
        if (shot == nullptr) return false;
        times = numbersOnLineOf(ScreenText(*shot, replayTimeLine()), "Time");
        return times.size() == 2 && times[1] > 20.0 && times[0] == times[1];
      },
      90s, "the replay did not reach its end");

  lap("the replay reached its end");

  step("end the replay and edit the mission");
  // Back to the saved mission ("End Replay" loads it), then edit it from the Missions tab.
  clickPhrase("person-6-replay-end", overview(), "End");
  waitForPhrase("person-7-mission-loaded", overview(), "Uninitialized");
  window->click(menuButton, "Menu");
  clickPhrase("person-7-missions", centreWindow(), "Missions");
  // The tab opens on the loaded mission, selected.
  waitForPhrase("person-7-missions", centreWindow(), "Status: LOADED");
  window->scrollDown(manager.centreX(), manager.y + manager.height - 60, 5);
  clickPhrase("person-7-missions", manager, "Edit Mission");

  // One parameter changed: the seed of the sensors' noise, 42 to 7 (the field selects its text on a click).
  const Region seedLabel = waitForPhrase("person-8-editor", editor(), "Seed").place;
  window->clickTextField(Region{seedLabel.x - 56, seedLabel.centreY() - 4, 12, 8}, "the Seed field");
  window->type("7");
  window->key("Tab");
  waitForPhrase("person-8-editor", editor(), "Unsaved changes");
  const Region editorFoot{editor().x, editor().y + editor().height / 2, editor().width, editor().height / 2};
  // The pop-up sits in the middle, above the editor's own foot buttons.
  const Region popUp{static_cast<int>(0.3 * width), static_cast<int>(0.25 * height), static_cast<int>(0.4 * width),
                     static_cast<int>(0.43 * height)};

  // ---- A refused save told above the minimap ----
  // A save refused on purpose (a file name with a '/') is told in a notification over the minimap,
  // read off the screen within its three seconds. Once it has gone, the minimap is hidden and shown
  // again with its box in the Overview Panel (shown again, it comes up in front of the windows), and
  // the next refusal is told above it all the same.
  const auto refuseASave = [&](const std::string& picture) {
    clickPhrase(picture, editorFoot, "Save As New");
    const Seen dialog = waitForPhrase(picture, popUp, "Filename");
    window->clickTextField(Region{dialog.place.x - 56, dialog.place.centreY() - 4, 12, 8}, "the Filename field");
    window->holdChord("ctrl", "a");
    window->type("nested/seed_seven");
    const Seen typed = waitForPhrases(picture, popUp, {"nested/seed_seven", "Save"});
    window->click(*typed.text->find("Save"), "Save");
    waitForPhrases(picture + "-notice", notices(), {"Could not save", "must not hold"}, 20s);
    EXPECT_FALSE(fs::exists(root / "missions" / "nested")) << "a refused save wrote a folder";
    waitUntilGone(picture + "-notice-gone", notices(), "Could not save");
  };
  step("refuse a save with a '/' in its file name");
  refuseASave("person-9-refused-save");
  // The check box left of its label (an icon, then the word), whose frame shows the pointer.
  const Region minimapLabel = waitForPhrase("person-9-minimap", overview(), "Minimap").place;
  const Region minimapBox{minimapLabel.x - 50, minimapLabel.centreY() - 8, 26, 16};
  step("hide and show the minimap");
  for (const bool shown : {false, true}) {
    window->click(minimapBox, "the Minimap box");
    waitFor(
        [&] {
          const auto shot = window->tryPhotograph("person-9-minimap");
          return shot != nullptr && minimapShown(*shot) == shown;
        },
        120s, std::string("the minimap was not ") + (shown ? "shown again" : "hidden"));
  }
  step("refuse the save again above the minimap");
  refuseASave("person-9-refused-again");
  // ---- end of the refused save ----

  step("save the edited mission as a new one");
  // Saved as a new mission under a name and file name of the person's own.
  clickPhrase("person-8-editor", editorFoot, "Save As New");
  const Seen dialog = waitForPhrases("person-9-save-as-new", popUp, {"Filename", "Mission Name"});
  const auto nameLabel = dialog.text->find("Mission Name");
  window->clickTextField(Region{dialog.place.x - 56, dialog.place.centreY() - 4, 12, 8}, "the Filename field");
  window->holdChord("ctrl", "a");
  window->type("seed_seven");
  window->clickTextField(Region{nameLabel->x - 56, nameLabel->centreY() - 4, 12, 8}, "the Mission Name field");
  window->holdChord("ctrl", "a");
  window->type("Seed Seven");
  const Seen filled = waitForPhrases("person-9-save-as-new", popUp, {"seed_seven", "Save"});
  const auto save = filled.text->find("Save");
  window->click(*save, "Save");
  const fs::path saved = root / "missions" / "seed_seven.json";
  waitFor([&] { return fs::exists(saved); }, 120s, "no mission file");
  lap("the new mission was saved");
  // The editor closes with the overview's Edit; the manager lists the new mission as loaded.
  window->click(editButton, "Edit");
  waitForPhrase("person-10-saved", centreWindow(), "Seed Seven");

  step("fly the new mission, pause it and close the window");
  // Start it, pause it once it flies and close the window while the run is paused: a paused run
  // cannot end by itself before the close, however slow the machine.
  window->click(menuButton, "Menu");
  waitUntilGone("person-10-manager-closed", centreWindow(), "Seed Seven");
  window->click(startButton, "Start");
  waitFor([&] { return runFolders().size() == 2; }, 120s, "no second run folder");
  const fs::path second = runFolders().back();
  waitFor([&] { return sizeOf(second / "state.csv") > 64 * 1024; }, 120s, "the second run's state.csv did not grow");
  window->key("p");
  waitForPhrase("person-11-second-run", overview(), "Paused");
  ASSERT_FALSE(fs::exists(second / "summary.json")) << "the second run ended before the close";
  window->askToClose();
  const ProcessOutcome outcome = program->wait();
  lap("the program ended");
  std::cout << "[session] " << window->clicksGiven() << " clicks given, each once; "
            << window->pointingsRepeated() << " pointings repeated where the program did not show the pointer\n";

  // Afterwards: a clean end, two complete runs with their summaries, the new mission file.
  EXPECT_TRUE(outcome.endedByItself);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string log = readFile(root / "logs" / "runtime.log");
  EXPECT_EQ(log.find("critical"), std::string::npos) << log;
  ASSERT_EQ(runFolders().size(), 2u);

  const nlohmann::json flown = readJsonFile(first / "summary.json");
  EXPECT_EQ(flown["metadata"]["end_status"], "internal_terminated") << flown["metadata"];
  EXPECT_EQ(flown["metadata"]["milestone_trigger"], "Home Reached") << flown["metadata"];
  EXPECT_EQ(flown["FlightManager"]["waypoints_reached"], 3) << flown["FlightManager"];
  ASSERT_TRUE(fs::exists(second / "summary.json"));
  const nlohmann::json closed = readJsonFile(second / "summary.json");
  EXPECT_EQ(closed["metadata"]["end_status"], "aborted_externally") << closed["metadata"];
  EXPECT_EQ(closed["metadata"]["replay_available"], true) << closed["metadata"];

  // Every recording of both runs: its header, then whole lines up to the run's end.
  for (const fs::path& run : {first, second}) {
    const double runtime = readJsonFile(run / "summary.json")["metadata"]["runtime_us"].get<double>();
    for (const RecordingLayout& layout : recordingLayouts()) {
      SCOPED_TRACE(run.filename().string() + "/" + layout.file);
      ASSERT_TRUE(fs::exists(run / layout.file));
      const auto lines = splitLines(readFile(run / layout.file));
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(), layout.header);
      if (layout.fields == 0) continue;
      const auto rows = dataRows(run / layout.file);
      ASSERT_FALSE(rows.empty());
      for (const auto& row : rows) ASSERT_EQ(row.size(), layout.fields) << "a broken line";
      if (std::string(layout.file) == "state.csv") {
        EXPECT_NEAR(number(rows.back()[0]), runtime, 0.05e6) << "state.csv stops before the run's end";
      }
    }
  }

  // The new mission: the edited seed under the person's name, and the second run flew it.
  const nlohmann::json mission = readJsonFile(saved);
  EXPECT_EQ(mission["general"]["sensor_seed"], 7);
  EXPECT_EQ(mission["metadata"]["mission_name"], "Seed Seven") << mission["metadata"];
  const nlohmann::json used = readJsonFile(second / "config_used.json");
  EXPECT_EQ(used["general"]["sensor_seed"], 7);
  EXPECT_EQ(readJsonFile(first / "config_used.json")["general"]["sensor_seed"], 42);
}

}  // namespace
}  // namespace aerovant::e2e
