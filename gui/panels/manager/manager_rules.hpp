#pragma once

// The decisions of the "Mission & Run Manager" window as plain functions: which missions and runs a
// search keeps, how rows are tinted, which actions are offered and why not, and the texts made
// from a run's summary. The ImGui code of the manager calls these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/metadata.hpp"
#include "gui/gui_context.hpp"
#include "session/session_run_state.hpp"

namespace aerovant::gui {

// Simulated time in microseconds as the manager shows it: 0 is "N/A", under a minute "59.9s",
// under an hour "1m 30.0s", otherwise "1h 2m 5s".
std::string formatDuration(std::int64_t microseconds);

// Whether a row named `name` stays in a list searched for `search`: every row for an empty search,
// otherwise the name must contain the search text, ASCII letters compared without case. An empty
// name never matches a search.
bool matchesSearch(std::string_view name, std::string_view search);

// The text of a zero-terminated input buffer (up to the first zero, or the whole buffer).
std::string_view bufferText(std::span<const char> buffer);

// Replaces the buffer's content with `text`, cut to the capacity less one byte, zero-terminated.
void fillBuffer(std::span<char> buffer, std::string_view text);

// Why the save dialog refuses the file name in `buffer`, if it does: a name that fills the buffer
// may have been cut short (a prefilled name is cut to fit, typing stops at the limit), and the file
// would be written under another name than the one meant.
std::optional<std::string> fileNameBufferRefusal(std::span<const char> buffer);

// An action button's state: enabled, or disabled with the reason shown while it is hovered
// (empty when the button explains nothing).
struct ActionRule {
  bool enabled = false;
  std::string_view whyNot;

  bool operator==(const ActionRule&) const = default;
};

// What the mission actions depend on.
struct MissionConditions {
  bool loaded = false;          // the shown mission is the loaded one
  bool runActive = false;       // a replay is shown, or a live run is paused, running or stopped
  bool requestPending = false;  // a session request waits for its effect
  bool modified = false;        // the session's configuration has unsaved changes
  bool overwritable = false;    // the shown mission may be written over (not the built-in default)
};

// The conditions for the shown mission.
MissionConditions missionConditions(const std::optional<std::uint64_t>& selectedMission,
                                    const std::optional<std::uint64_t>& loadedMission, bool isReplay,
                                    session::SessionRunState runState, SessionRequest request, bool modified,
                                    bool overwritable);

ActionRule loadMissionRule(const MissionConditions& c);
ActionRule editMissionRule(const MissionConditions& c);
ActionRule saveAsNewRule(const MissionConditions& c);
ActionRule overwriteRule(const MissionConditions& c);
// Enabled as "Overwrite"; it explains itself with its own tooltip instead.
ActionRule resetAllRule(const MissionConditions& c);

// What "Load Replay" depends on.
struct ReplayConditions {
  bool sessionAllows = false;      // a replay is shown, or a live session before or after its run
  bool replayAvailable = false;    // the run's summary says it can be replayed
  bool notTheReplayedRun = false;  // the run is not the one being replayed
  bool noRequest = false;          // no session request waits
};

ReplayConditions replayConditions(bool isReplay, session::SessionRunState runState, const RunSummary& summary,
                                  const std::optional<std::uint64_t>& replayRunIndex,
                                  const std::optional<std::uint64_t>& selectedRunIndex, SessionRequest request);

ActionRule loadReplayRule(const ReplayConditions& c);

// Background of a row of the mission or run table.
enum class RowTint : std::uint8_t {
  None,
  Active,           // the loaded mission; the replayed or the live run
  Selected,         // the selected mission or run
  OfSelectedMission,  // a run of the mission selected in the mission table
};

RowTint missionRowTint(std::size_t index, const std::optional<std::uint64_t>& loadedMission,
                       const std::optional<std::uint64_t>& selectedMission);

// `selectedMissionId` is the id of the mission selected in the mission table, when one is.
RowTint runRowTint(std::size_t index, std::string_view runMissionId, const std::optional<std::uint64_t>& replayRun,
                   const std::optional<std::uint64_t>& liveRun, const std::optional<std::uint64_t>& selectedRun,
                   const std::optional<std::string_view>& selectedMissionId);

// "Replay " and/or "Results " (each word with its blank), or "None".
std::string_view availableText(const RunSummary& summary);

// What "Save As New" puts in the dialog: the name with " (Copy)", the file's stem with "_copy",
// the description.
struct SaveAsDefaults {
  std::string name;
  std::string fileName;
  std::string description;
};
SaveAsDefaults saveAsDefaults(const MissionMetadata& mission);

// A path as UTF-8 text.
std::string utf8(const std::filesystem::path& path);

}  // namespace aerovant::gui
