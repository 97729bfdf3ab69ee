/*
 * Turns the manager window's state into decisions and texts, with no drawing: duration texts,
 * case-blind search matching, zero-terminated input buffers, action rules, row tints and save
 * defaults. A caller first folds the window's state into MissionConditions or ReplayConditions,
 * then passes that to the matching rule, which returns an ActionRule. Each reason the rules give
 * is a string_view into one of the constants below, which have static storage, so it stays valid
 * as long as the rule is kept. No state is kept between calls.
 */
#include "gui/panels/manager/manager_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace aerovant::gui {

namespace {

constexpr std::string_view kCurrentlyLoaded = "Currently loaded configuration";
constexpr std::string_view kWaiting = "Waiting for another operation to finish...";
constexpr std::string_view kRunActiveLoad = "A present run is active. Reset it to load new configurations";
constexpr std::string_view kLoadFirstToEdit = "Load this mission first to enable editing";
constexpr std::string_view kRunActiveEdit = "A present run is active. Reset it to edit this configuration";
constexpr std::string_view kRunActiveSave = "A present run is active. Reset it to save";
constexpr std::string_view kLoadFirstToSave = "Load this mission first to save changes";
constexpr std::string_view kNoChanges = "No changes detected";
constexpr std::string_view kNotOverwritable = "This configuration cannot be overwritten";

constexpr std::string_view kReplayUnavailable = "Replay data unavailable";
constexpr std::string_view kLiveRunActive = "A live run is active. Reset it to proceed.";
constexpr std::string_view kCurrentlyLoadedRun = "Currently loaded run";

// Only ASCII capitals are folded, so the bytes of a multibyte UTF-8 letter must match exactly.
char managerLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

ActionRule managerActionEnabled() { return ActionRule{true, {}}; }
ActionRule managerActionDisabled(std::string_view why) { return ActionRule{false, why}; }

}  // namespace

// Example: 90,000,000 µs gives s = 90, so minutes = 1 and fmod gives 30, hence "1m 30.0s".
// 3,725,000,000 µs gives hours = 1, minutes = 62 % 60 = 2 and 3725 % 60 = 5, hence "1h 2m 5s". A
// negative value takes the seconds branch.
std::string formatDuration(std::int64_t microseconds) {
  if (microseconds == 0) {
    return "N/A";
  }
  const double s = static_cast<double>(microseconds) / 1000000.0;
  if (s < 60.0) {
    return fmt::format("{:.1f}s", s);
  }
  // 64-bit whole minutes and seconds: a run of any recorded length formats without overflow.
  const auto minutes = static_cast<std::int64_t>(s / 60.0);
  if (s < 3600.0) {
    return fmt::format("{}m {:.1f}s", minutes, std::fmod(s, 60.0));
  }
  const auto hours = static_cast<std::int64_t>(s / 3600.0);
  return fmt::format("{}h {}m {}s", hours, minutes % 60, static_cast<std::int64_t>(s) % 60);
}

bool matchesSearch(std::string_view name, std::string_view search) {
  if (search.empty()) {
    return true;
  }
  // A name shorter than the search can never contain it, so std::search is skipped; this also
  // makes an empty name fail any search that is not empty.
  if (name.size() < search.size()) {
    return false;
  }
  const auto found = std::search(name.begin(), name.end(), search.begin(), search.end(),
                                 [](char a, char b) { return managerLowerAscii(a) == managerLowerAscii(b); });
  return found != name.end();
}

// With no zero in the buffer, the whole span is the text.
std::string_view bufferText(std::span<const char> buffer) {
  const auto end = std::find(buffer.begin(), buffer.end(), '\0');
  return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin()));
}

// An empty buffer has no room even for the terminator, so it is left as it is.
void fillBuffer(std::span<char> buffer, std::string_view text) {
  if (buffer.empty()) {
    return;
  }
  // One byte is held back so the buffer always ends in zero. The fill clears what a longer earlier
  // text left behind. Example: a 4-byte buffer given "abcdef" holds "abc\0".
  const std::size_t length = std::min(text.size(), buffer.size() - 1);
  std::fill(buffer.begin(), buffer.end(), '\0');
  std::memcpy(buffer.data(), text.data(), length);
}

std::optional<std::string> fileNameBufferRefusal(std::span<const char> buffer) {
  // A text of size-1 bytes fills every byte before the terminator, so it may have been cut.
  // Example: a 128-byte buffer refuses a 127-byte name and reports at most 126 bytes. Buffers
  // smaller than 2 are never refused.
  if (buffer.size() < 2 || bufferText(buffer).size() < buffer.size() - 1) return std::nullopt;
  return fmt::format("the file name is longer than its field holds (at most {} bytes)", buffer.size() - 2);
}

MissionConditions missionConditions(const std::optional<std::uint64_t>& selectedMission,
                                    const std::optional<std::uint64_t>& loadedMission, bool isReplay,
                                    session::SessionRunState runState, SessionRequest request, bool modified,
                                    bool overwritable) {
  MissionConditions c;
  // Both indices must be present and equal; a missing index on either side means "not loaded".
  c.loaded = selectedMission.has_value() && loadedMission.has_value() && *selectedMission == *loadedMission;
  // A Stopped live run still counts as active here, unlike replayConditions, which lets a Stopped
  // run through.
  c.runActive = isReplay || runState != session::SessionRunState::Idle;
  c.requestPending = request != SessionRequest::None;
  c.modified = modified;
  c.overwritable = overwritable;
  return c;
}

// When several causes apply, the reason shown is the first in this order: loaded, then waiting,
// then run active. Example: the loaded mission with a request pending shows "Currently loaded
// configuration".
ActionRule loadMissionRule(const MissionConditions& c) {
  if (!c.runActive && !c.loaded && !c.requestPending) return managerActionEnabled();
  if (c.loaded) return managerActionDisabled(kCurrentlyLoaded);
  if (c.requestPending) return managerActionDisabled(kWaiting);
  return managerActionDisabled(kRunActiveLoad);
}

// A pending request does not block editing; only the loaded state and an active run matter.
ActionRule editMissionRule(const MissionConditions& c) {
  if (c.loaded && !c.runActive) return managerActionEnabled();
  if (!c.loaded) return managerActionDisabled(kLoadFirstToEdit);
  return managerActionDisabled(kRunActiveEdit);
}

// Does not depend on unsaved changes. An active run is reported before a pending request, and both
// before "not loaded".
ActionRule saveAsNewRule(const MissionConditions& c) {
  if (c.loaded && !c.runActive && !c.requestPending) return managerActionEnabled();
  if (c.runActive) return managerActionDisabled(kRunActiveSave);
  if (c.requestPending) return managerActionDisabled(kWaiting);
  return managerActionDisabled(kLoadFirstToSave);
}

ActionRule overwriteRule(const MissionConditions& c) {
  // Every condition must hold, including unsaved changes and the mission being overwritable.
  if (c.loaded && !c.runActive && !c.requestPending && c.modified && c.overwritable) return managerActionEnabled();
  if (!c.loaded) return managerActionDisabled(kLoadFirstToSave);
  if (c.runActive) return managerActionDisabled(kRunActiveSave);
  if (c.requestPending) return managerActionDisabled(kWaiting);
  // An overwritable mission is refused only for want of changes.
  if (c.overwritable) return managerActionDisabled(kNoChanges);
  return managerActionDisabled(kNotOverwritable);
}

// Keeps the enabled state and drops the reason.
ActionRule resetAllRule(const MissionConditions& c) { return ActionRule{overwriteRule(c).enabled, {}}; }

ReplayConditions replayConditions(bool isReplay, session::SessionRunState runState, const RunSummary& summary,
                                  const std::optional<std::uint64_t>& replayRunIndex,
                                  const std::optional<std::uint64_t>& selectedRunIndex, SessionRequest request) {
  ReplayConditions c;
  // A live run that has ended has had its summary written in the frame that saw it stop.
  c.sessionAllows = isReplay || runState == session::SessionRunState::Idle ||
                    runState == session::SessionRunState::Stopped;
  c.replayAvailable = summary.replay_available;
  // An unset replay index, or a selection that differs from it, counts as "not the replayed run".
  // A replay index with no selection also counts, since the two optionals then compare unequal.
  c.notTheReplayedRun = !replayRunIndex.has_value() || replayRunIndex != selectedRunIndex;
  c.noRequest = request == SessionRequest::None;
  return c;
}

ActionRule loadReplayRule(const ReplayConditions& c) {
  // A missing replay outranks every other reason, so an unreplayable run always says so.
  if (c.sessionAllows && c.replayAvailable && c.notTheReplayedRun && c.noRequest) return managerActionEnabled();
  if (!c.replayAvailable) return managerActionDisabled(kReplayUnavailable);
  if (!c.sessionAllows) return managerActionDisabled(kLiveRunActive);
  if (!c.noRequest) return managerActionDisabled(kWaiting);
  return managerActionDisabled(kCurrentlyLoadedRun);
}

RowTint missionRowTint(std::size_t index, const std::optional<std::uint64_t>& loadedMission,
                       const std::optional<std::uint64_t>& selectedMission) {
  // An empty optional never equals an index. The loaded row stays Active even while it is
  // selected.
  if (loadedMission == index) return RowTint::Active;
  if (selectedMission == index) return RowTint::Selected;
  return RowTint::None;
}

RowTint runRowTint(std::size_t index, std::string_view runMissionId, const std::optional<std::uint64_t>& replayRun,
                   const std::optional<std::uint64_t>& liveRun, const std::optional<std::uint64_t>& selectedRun,
                   const std::optional<std::string_view>& selectedMissionId) {
  // Precedence is Active, then Selected, then the run belonging to the selected mission.
  if (replayRun == index || liveRun == index) return RowTint::Active;
  if (selectedRun == index) return RowTint::Selected;
  if (selectedMissionId.has_value() && *selectedMissionId == runMissionId) return RowTint::OfSelectedMission;
  return RowTint::None;
}

std::string_view availableText(const RunSummary& summary) {
  // The trailing blanks let the words be shown one after the other, e.g. "Replay Results ".
  if (summary.replay_available) return summary.results_available ? "Replay Results " : "Replay ";
  return summary.results_available ? "Results " : "None";
}

SaveAsDefaults saveAsDefaults(const MissionMetadata& mission) {
  // Example: a mission named "Survey" at missions/survey.yaml gives "Survey (Copy)" and
  // "survey_copy", keeping its description.
  return SaveAsDefaults{mission.mission_name + " (Copy)", utf8(mission.path.stem()) + "_copy", mission.description};
}

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  // The u8string bytes are copied unchanged into a std::string.
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace aerovant::gui
