/*
 * These tests pin down the manager panel's rules, which are plain functions that can be checked
 * without drawing anything: duration text, search matching, fixed-size text buffers, save-as
 * defaults, row tints, availability text, and whether each action is offered. Most tests are
 * tables: each row holds inputs and the expected result, and one loop checks every row, naming the
 * failing row through SCOPED_TRACE or a streamed message. Action checks run in two steps.
 * missionConditions or replayConditions first reduce the selection, session and pending request to
 * a few flags. Rule functions then turn those flags into an ActionRule, an enabled flag plus an
 * optional reason.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "gui/panels/manager/manager_rules.hpp"

namespace aerovant::gui {
namespace {

using session::SessionRunState;

// Zero is the only value shown as "N/A"; 1 µs already reads "0.0s". Below a minute the text is
// seconds with one decimal, below an hour it is minutes plus decimal seconds, and from an hour on
// it is whole h/m/s. For example, 3'725'000'000 µs is 3725 s, and 3725 = 3600 + 2·60 + 5, which
// gives "1h 2m 5s".
TEST(ManagerRules, DurationsReadAsSecondsMinutesOrHours) {
  const struct {
    std::int64_t us;
    const char* text;
  } cases[] = {
      {0, "N/A"},
      {1, "0.0s"},
      {500'000, "0.5s"},
      {59'900'000, "59.9s"},
      {60'000'000, "1m 0.0s"},
      {90'000'000, "1m 30.0s"},
      {3'599'900'000, "59m 59.9s"},
      {3'600'000'000, "1h 0m 0s"},
      {3'725'000'000, "1h 2m 5s"},
      {360'000'000'000, "100h 0m 0s"},
      // Minutes beyond what a 32-bit count holds.
      {std::numeric_limits<std::int64_t>::max(), "2562047788h 0m 54s"},
  };
  for (const auto& c : cases) {
    // Streaming the microsecond count names the row that failed, since this loop has no
    // SCOPED_TRACE.
    EXPECT_EQ(formatDuration(c.us), c.text) << c.us;
  }
}

// A search keeps a name when the search text occurs anywhere in it. An empty search keeps every
// name, even an empty one, and a search longer than the name never matches.
TEST(ManagerRules, SearchMatchesPartsOfTheNameWithoutCaseForAsciiLetters) {
  const struct {
    const char* name;
    const char* search;
    bool kept;
  } cases[] = {
      {"alpha", "ALP", true},
      {"Alpha 2", "ALP", true},
      {"beta", "ALP", false},
      {"Survey North", "y n", true},
      {"beta", "", true},
      {"", "", true},
      {"", "a", false},
      {"al", "alpha", false},
      {"run_7", "RUN_7", true},
      // Only ASCII letters are folded: other bytes compare as they are.
      {"\xC3\x89quipe", "\xC3\xA9quipe", false},
      {"\xC3\x89quipe", "\xC3\x89QUIPE", true},
  };
  for (const auto& c : cases) {
    // Both strings are quoted in the message so that leading or trailing spaces, as in "y n", stay
    // visible.
    EXPECT_EQ(matchesSearch(c.name, c.search), c.kept) << '"' << c.name << "\" searched for \"" << c.search << '"';
  }
}

TEST(ManagerRules, BuffersAreFilledWholeCutAndZeroTerminated) {
  std::array<char, 128> buffer{};
  // The longer text is written first so the next check can show that a shorter fill clears every
  // byte the old text used.
  fillBuffer(buffer, "a longer text that was there before");
  fillBuffer(buffer, "short");
  EXPECT_EQ(bufferText(buffer), "short");
  for (std::size_t i = 5; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\0') << i;

  // A 125-character name with its suffix fills the buffer to 127 bytes.
  const std::string name(125, 'n');
  // 125 n's plus " (Copy)" make 132 characters, but the 128-byte buffer keeps only 127 of them
  // plus the terminator. That leaves the name and " (".
  fillBuffer(buffer, name + " (Copy)");
  EXPECT_EQ(bufferText(buffer), name + " (");
  EXPECT_EQ(buffer[127], '\0');

  // No terminator is present here, so bufferText must stop at the end of the array; it reads all
  // four bytes.
  std::array<char, 4> full{'a', 'b', 'c', 'd'};
  EXPECT_EQ(bufferText(full), "abcd");
  std::array<char, 1> tiny{'x'};
  // A one-byte buffer has room only for the terminator, so any text is cut down to an empty
  // string.
  fillBuffer(tiny, "abc");
  EXPECT_EQ(bufferText(tiny), "");
}

// The name gains " (Copy)", the file name is the path's stem with "_copy" appended, and the
// description is copied unchanged.
TEST(ManagerRules, SaveAsNewStartsFromACopyOfTheMission) {
  MissionMetadata survey;
  survey.path = "/root/missions/survey.json";
  survey.mission_name = "Survey";
  survey.description = "Grid over the north field";
  const SaveAsDefaults d = saveAsDefaults(survey);
  EXPECT_EQ(d.name, "Survey (Copy)");
  EXPECT_EQ(d.fileName, "survey_copy");
  EXPECT_EQ(d.description, "Grid over the north field");

  MissionMetadata accented;
  // Only the last extension is dropped, so "vôo.config.json" gives "vôo.config_copy". The
  // non-ASCII bytes pass through unchanged.
  accented.path = std::filesystem::path(u8"/root/missions/v\u00F4o.config.json");
  EXPECT_EQ(saveAsDefaults(accented).fileName, "v\xC3\xB4o.config_copy");
}

// The rows show that loaded is true only when both indices are present and equal. runActive holds
// for Paused, Running and Stopped in either session kind, and requestPending holds for any request
// other than None.
TEST(ManagerRules, MissionConditionsComeFromSelectionSessionAndRequest) {
  using Index = std::optional<std::uint64_t>;
  const struct {
    const char* name;
    Index selected;
    Index loaded;
    bool replay;
    SessionRunState state;
    SessionRequest request;
    bool loadedExpected;
    bool activeExpected;
    bool pendingExpected;
  } cases[] = {
      {"loaded shown", 1, 1, false, SessionRunState::Idle, SessionRequest::None, true, false, false},
      {"other shown", 2, 1, false, SessionRunState::Idle, SessionRequest::None, false, false, false},
      {"nothing loaded", 0, std::nullopt, false, SessionRunState::Idle, SessionRequest::None, false, false, false},
      {"nothing selected", std::nullopt, 0, false, SessionRunState::Idle, SessionRequest::None, false, false, false},
      {"neither", std::nullopt, std::nullopt, false, SessionRunState::Idle, SessionRequest::None, false, false, false},
      {"paused", 1, 1, false, SessionRunState::Paused, SessionRequest::None, true, true, false},
      {"running", 1, 1, false, SessionRunState::Running, SessionRequest::None, true, true, false},
      {"stopped", 1, 1, false, SessionRunState::Stopped, SessionRequest::None, true, true, false},
      {"replay", 1, 1, true, SessionRunState::Paused, SessionRequest::None, true, true, false},
      {"start pending", 1, 1, false, SessionRunState::Idle, SessionRequest::Start, true, false, true},
      {"replay pending", 1, 1, false, SessionRunState::Idle, SessionRequest::LoadReplay, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last two arguments are fixed so every row can check that they pass straight into
    // modified and overwritable.
    const MissionConditions m = missionConditions(c.selected, c.loaded, c.replay, c.state, c.request, true, false);
    EXPECT_EQ(m.loaded, c.loadedExpected);
    EXPECT_EQ(m.runActive, c.activeExpected);
    EXPECT_EQ(m.requestPending, c.pendingExpected);
    EXPECT_TRUE(m.modified);
    EXPECT_FALSE(m.overwritable);
  }
}

TEST(ManagerRules, MissionActionsAreOfferedOrExplained) {
  // on carries no reason; off(why) is disabled with a reason shown to the user; offSilently is
  // disabled with no reason.
  const ActionRule on{true, {}};
  const auto off = [](const char* why) { return ActionRule{false, why}; };
  const ActionRule offSilently{false, {}};
  constexpr const char* kLoaded = "Currently loaded configuration";
  constexpr const char* kWaiting = "Waiting for another operation to finish...";
  constexpr const char* kActiveSave = "A present run is active. Reset it to save";
  constexpr const char* kLoadToSave = "Load this mission first to save changes";
  constexpr const char* kLoadToEdit = "Load this mission first to enable editing";

  const struct {
    const char* name;
    MissionConditions c;  // loaded, runActive, requestPending, modified, overwritable
    ActionRule load, edit, saveAs, overwrite, resetAll;
  } cases[] = {
      {"loaded mission, unchanged", {true, false, false, false, true},
       off(kLoaded), on, on, off("No changes detected"), offSilently},
      {"loaded mission, edited", {true, false, false, true, true},
       off(kLoaded), on, on, on, on},
      {"built-in default, edited", {true, false, false, true, false},
       off(kLoaded), on, on, off("This configuration cannot be overwritten"), offSilently},
      {"built-in default, unchanged", {true, false, false, false, false},
       off(kLoaded), on, on, off("This configuration cannot be overwritten"), offSilently},
      {"another mission shown", {false, false, false, true, true},
       on, off(kLoadToEdit), off(kLoadToSave), off(kLoadToSave), offSilently},
      {"run under way, loaded mission", {true, true, false, true, true},
       off(kLoaded), off("A present run is active. Reset it to edit this configuration"), off(kActiveSave),
       off(kActiveSave), offSilently},
      {"run under way, another mission", {false, true, false, false, true},
       off("A present run is active. Reset it to load new configurations"), off(kLoadToEdit), off(kActiveSave),
       off(kLoadToSave), offSilently},
      {"request pending, loaded mission", {true, false, true, true, true},
       off(kLoaded), on, off(kWaiting), off(kWaiting), offSilently},
      {"request pending, another mission", {false, false, true, false, true},
       off(kWaiting), off(kLoadToEdit), off(kWaiting), off(kLoadToSave), offSilently},
      {"request pending during a run, another mission", {false, true, true, false, true},
       off(kWaiting), off(kLoadToEdit), off(kActiveSave), off(kLoadToSave), offSilently},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Load: being the loaded mission outranks a pending request, and a pending request outranks an
    // active run, as the last two rows show.
    EXPECT_EQ(loadMissionRule(c.c), c.load);
    // Edit: not being loaded outranks an active run, and a pending request alone never disables
    // editing.
    EXPECT_EQ(editMissionRule(c.c), c.edit);
    // Save as: an active run outranks a pending request, which outranks not being loaded.
    EXPECT_EQ(saveAsNewRule(c.c), c.saveAs);
    // Overwrite: not being loaded comes first, then an active run, then a pending request. A
    // configuration that cannot be overwritten is reported before an unchanged one.
    EXPECT_EQ(overwriteRule(c.c), c.overwrite);
    // Reset all is enabled only for a loaded, edited, overwritable mission with no run and no
    // request; otherwise it is disabled with no reason.
    EXPECT_EQ(resetAllRule(c.c), c.resetAll);
  }
}

TEST(ManagerRules, LoadReplayIsOfferedOrExplained) {
  using Index = std::optional<std::uint64_t>;
  RunSummary replayable;
  replayable.complete = true;
  replayable.replay_available = true;
  // The copy differs from replayable only in replay_available, so those rows isolate that one
  // flag.
  RunSummary notReplayable = replayable;
  notReplayable.replay_available = false;

  const struct {
    const char* name;
    bool replay;
    SessionRunState state;
    const RunSummary* summary;
    Index replayed;
    Index selected;
    SessionRequest request;
    ActionRule rule;
  } cases[] = {
      {"idle live session", false, SessionRunState::Idle, &replayable, std::nullopt, 3, SessionRequest::None,
       {true, {}}},
      {"replay of another run", true, SessionRunState::Running, &replayable, 1, 3, SessionRequest::None, {true, {}}},
      {"replay of this run", true, SessionRunState::Paused, &replayable, 3, 3, SessionRequest::None,
       {false, "Currently loaded run"}},
      {"live run paused", false, SessionRunState::Paused, &replayable, std::nullopt, 3, SessionRequest::None,
       {false, "A live run is active. Reset it to proceed."}},
      {"live run running", false, SessionRunState::Running, &replayable, std::nullopt, 3, SessionRequest::None,
       {false, "A live run is active. Reset it to proceed."}},
      // A finished run has written its summary: a replay may take its place without a reset.
      {"live run ended", false, SessionRunState::Stopped, &replayable, std::nullopt, 3, SessionRequest::None,
       {true, {}}},
      {"live run ended, its reset pending", false, SessionRunState::Stopped, &replayable, std::nullopt, 3,
       SessionRequest::Reset, {false, "Waiting for another operation to finish..."}},
      {"request pending", false, SessionRunState::Idle, &replayable, std::nullopt, 3, SessionRequest::LoadReplay,
       {false, "Waiting for another operation to finish..."}},
      {"no replay data, during a run", false, SessionRunState::Running, &notReplayable, std::nullopt, 3,
       SessionRequest::Start, {false, "Replay data unavailable"}},
      {"during a run, request pending", false, SessionRunState::Running, &replayable, std::nullopt, 3,
       SessionRequest::Stop, {false, "A live run is active. Reset it to proceed."}},
      {"replayed run pending another request", true, SessionRunState::Paused, &replayable, 3, 3,
       SessionRequest::LoadReplay, {false, "Waiting for another operation to finish..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The order of checks the rows fix: missing replay data, then a paused or running live run,
    // then a pending request, then the replayed run being the selected one. A Stopped live run
    // blocks only while a request is pending. A running replay session does not block.
    EXPECT_EQ(loadReplayRule(replayConditions(c.replay, c.state, *c.summary, c.replayed, c.selected, c.request)),
              c.rule);
  }
}

TEST(ManagerRules, RowTintsTakeTheirPrecedence) {
  using Index = std::optional<std::uint64_t>;
  // Matching the third argument alone gives Selected. Matching both the second and third gives
  // Active, so Active takes precedence.
  EXPECT_EQ(missionRowTint(2, 2, 2), RowTint::Active);
  EXPECT_EQ(missionRowTint(2, 1, 2), RowTint::Selected);
  EXPECT_EQ(missionRowTint(2, std::nullopt, std::nullopt), RowTint::None);
  EXPECT_EQ(missionRowTint(0, 1, 2), RowTint::None);

  // Precedence: the replayed or live run gives Active, then the selected run gives Selected, then
  // a run whose mission id equals the selected mission's gives OfSelectedMission. Ids are compared
  // exactly, and no selected mission gives None.
  const std::optional<std::string_view> mission = "id-a";
  const struct {
    const char* name;
    std::size_t index;
    const char* runMission;
    Index replayed;
    Index live;
    Index selected;
    std::optional<std::string_view> selectedMission;
    RowTint tint;
  } cases[] = {
      {"replayed", 4, "id-a", 4, std::nullopt, 4, mission, RowTint::Active},
      {"live", 4, "id-a", std::nullopt, 4, 4, mission, RowTint::Active},
      {"selected", 4, "id-a", 1, 2, 4, mission, RowTint::Selected},
      {"of the selected mission", 4, "id-a", 1, 2, 3, mission, RowTint::OfSelectedMission},
      {"of another mission", 4, "id-b", 1, 2, 3, mission, RowTint::None},
      {"ids compare byte for byte", 4, "ID-A", std::nullopt, std::nullopt, std::nullopt, mission, RowTint::None},
      {"no mission selected", 4, "id-a", std::nullopt, std::nullopt, std::nullopt, std::nullopt, RowTint::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runRowTint(c.index, c.runMission, c.replayed, c.live, c.selected, c.selectedMission), c.tint);
  }
}

// Each flag adds its word followed by a space, so the text keeps a trailing space; with neither
// flag set it reads "None".
TEST(ManagerRules, AvailableTextNamesWhatTheRunKept) {
  const struct {
    bool replay;
    bool results;
    const char* text;
  } cases[] = {
      {true, true, "Replay Results "},
      {true, false, "Replay "},
      {false, true, "Results "},
      {false, false, "None"},
  };
  for (const auto& c : cases) {
    // A fresh summary is built for each row so no flag carries over from the previous one.
    RunSummary summary;
    summary.replay_available = c.replay;
    summary.results_available = c.results;
    EXPECT_EQ(availableText(summary), c.text);
  }
}

}  // namespace
}  // namespace aerovant::gui
