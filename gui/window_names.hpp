#pragma once

// The names of the windows that buttons and menu entries show, as the panels begin them.

namespace aerovant::gui::windows {

inline constexpr const char* kPlots = "Plots";
inline constexpr const char* kMinimap = "Minimap";
inline constexpr const char* kResults = "Mission Complete";
inline constexpr const char* kStateHistory = "State Search History";
inline constexpr const char* kEditor = "Config_Editor";
inline constexpr const char* kControls = "Controls Panel";
inline constexpr const char* kAbout = "About##AboutPanel";
inline constexpr const char* kReplayBar = "Replay Bar";
// Each notification is a window of its own, named with this prefix and its place in the column.
inline constexpr const char* kNotificationPrefix = "Notification##";

}  // namespace aerovant::gui::windows
