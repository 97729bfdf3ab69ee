#pragma once

// The manager window drawn on an ImGui context without OpenGL, with the program's fonts, over a
// mission and run catalogue made in the test and a session whose kind and run state the test sets.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/gui_context.hpp"
#include "gui/gui_frame.hpp"
#include "gui/panels/manager/manager_panel.hpp"
#include "gui/scripted_session.hpp"
#include "session/session_test_support.hpp"

namespace aerovant::gui::managertest {

// A session of either kind in any run state, with the camera views the test gives it.
class ManagerSession : public testing::ScriptedSession {
 public:
  ManagerSession(Context& context, session::SessionHost& host, bool replay)
      : ScriptedSession(context, host, replay, 0) {
    samplePeriod = 0.1f;
  }

  void setState(session::SessionRunState state) { setRunState(state); }
  std::span<const std::uint32_t> getCameraViews() const override { return views; }

  std::vector<std::uint32_t> views;
};

inline MissionMetadata mission(std::string name, std::string id, std::string file, std::string description,
                               bool overwritable = true) {
  MissionMetadata m;
  m.path = std::filesystem::path("/work/root/missions") / file;
  m.mission_name = std::move(name);
  m.version = kConfigVersion;
  m.mission_id = std::move(id);
  m.description = std::move(description);
  m.dateTime = "2026-03-04_05-06-07";
  m.overwritable = overwritable;
  return m;
}

inline RunSummary summary(bool valid, bool replay, bool results, std::int64_t runtimeUs,
                          SimulationEndStatus end = SimulationEndStatus::UserTerminated) {
  RunSummary s;
  s.complete = valid;
  s.replay_available = replay;
  s.results_available = results;
  s.runtime_us = runtimeUs;
  s.end_status = end;
  return s;
}

inline RunMetadata run(std::uint64_t number, const MissionMetadata& of, std::optional<RunSummary> result,
                       bool modified = false) {
  RunMetadata r;
  r.path = std::filesystem::path("/work/root/runs") / ("run_00" + std::to_string(number) + "_2026-03-05_10-00-00");
  r.mission_name = of.mission_name;
  r.mission_id = of.mission_id;
  r.modified_from_mission = modified;
  r.version = kConfigVersion;
  r.dateTime = "2026-03-05_10-00-0" + std::to_string(number);
  r.run_number = number;
  r.run_id = "run-id-" + std::to_string(number);
  r.summary = std::move(result);
  return r;
}

// Missions: 0 the built-in default, 1 alpha (loaded), 2 Alpha 2, 3 beta (whose id and description
// hold "alp"), 4 a mission without a name.
inline std::vector<MissionMetadata> sampleMissions() {
  return {
      mission("Default", "id-default", "../resources/config.json", "Built-in configuration", false),
      mission("alpha", "id-alpha", "alpha.json", "First survey"),
      mission("Alpha 2", "id-alpha-2", "alpha_2.json", "Second survey"),
      mission("beta", "alp-0003", "beta.json", "An alpine route"),
      mission("", "id-unnamed", "unnamed.json", "Nobody named it"),
  };
}

// Runs 0 to 3: of alpha without a summary; of beta, valid, both flags, 90 s, modified; of Alpha 2,
// invalid, neither flag, 59.9 s; of alpha, valid, replay only, 3725 s.
inline std::vector<RunMetadata> sampleRuns(const std::vector<MissionMetadata>& missions) {
  return {
      run(0, missions[1], std::nullopt),
      run(1, missions[3], summary(true, true, true, 90'000'000), true),
      run(2, missions[2], summary(false, false, false, 59'900'000, SimulationEndStatus::Unknown)),
      run(3, missions[1], summary(true, true, false, 3'725'000'000, SimulationEndStatus::InternalTerminated)),
  };
}

// Every text drawn by the active windows whose name starts with `prefix` (a window and its children).
inline std::vector<testing::DrawnText> textsUnder(const std::string& prefix) {
  std::vector<testing::DrawnText> all;
  for (ImGuiWindow* window : GImGui->Windows) {
    if (window->Active && std::string(window->Name).rfind(prefix, 0) == 0) {
      for (auto& text : testing::drawnTexts(window)) all.push_back(std::move(text));
    }
  }
  return all;
}

inline std::optional<testing::DrawnText> exactText(const std::string& prefix, const std::string& text) {
  for (const auto& drawn : textsUnder(prefix)) {
    if (drawn.text == text) return drawn;
  }
  return std::nullopt;
}

// The first text under `prefix` in which `words` show whole (a cell's text may read as one with the
// cell beside it).
inline std::optional<testing::DrawnText> wholeText(const std::string& prefix, const std::string& words) {
  for (const auto& drawn : textsUnder(prefix)) {
    if (drawn.showsWhole(words)) return drawn;
  }
  return std::nullopt;
}

inline std::optional<testing::DrawnText> textWith(const std::string& prefix, const std::string& words) {
  for (const auto& drawn : textsUnder(prefix)) {
    if (drawn.text.find(words) != std::string::npos) return drawn;
  }
  return std::nullopt;
}

inline const char* kManager = MissionRunManager::kWindowName;
inline const char* kTooltip = "##Tooltip_00";

struct ManagerFixture {
  explicit ManagerFixture(std::vector<MissionMetadata> missions = sampleMissions(),
                          std::optional<std::size_t> loaded = 1, std::optional<std::vector<RunMetadata>> runs = {},
                          float deltaTimeS = 1.0f / 60.0f)
      : gui(deltaTimeS),
        context(runs ? std::move(*runs) : sampleRuns(missions), MissionList{missions, loaded}) {
    session = std::make_unique<ManagerSession>(workspace.context, host, false);
    context.session = session.get();
    context.showManager = true;
    panel = std::make_unique<MissionRunManager>(&context);
    frames(3);
  }

  // Replaces the session by one of the given kind and state.
  void useSession(bool replay, session::SessionRunState state) {
    context.session = nullptr;
    session.reset();
    session = std::make_unique<ManagerSession>(workspace.context, host, replay);
    session->setState(state);
    context.session = session.get();
  }

  void draw() { panel->draw(); }
  // The manager as a user makes it when the run details need more room than its first size gives.
  void enlarge() {
    gui.imgui.frame([this] {
      draw();
      ImGui::SetWindowPos(kManager, ImVec2(20.0f, 10.0f));
      ImGui::SetWindowSize(kManager, ImVec2(1560.0f, 880.0f));
    });
    frames(3);
  }
  void frame() {
    gui.imgui.frame([this] { draw(); });
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  void click(ImVec2 at) {
    testing::click(gui.imgui, at, [this] { draw(); });
  }
  // Clicks the text drawn in one of the windows under `prefix`; fails the test when there is none.
  bool clickText(const std::string& prefix, const std::string& text) {
    const auto drawn = exactText(prefix, text);
    EXPECT_TRUE(drawn.has_value()) << "no \"" << text << "\" under " << prefix;
    if (!drawn) return false;
    click(drawn->centre());
    frame();
    return true;
  }
  void showTab(const char* tab) { clickText(kManager, tab); }
  // Rests the pointer on the text for the frames given.
  void hover(const std::string& prefix, const std::string& text, int frameCount) {
    const auto drawn = exactText(prefix, text);
    ASSERT_TRUE(drawn.has_value()) << "no \"" << text << "\" under " << prefix;
    ImGui::GetIO().MousePos = drawn->centre();
    frames(frameCount);
  }
  void type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frames(2);
  }
  // The tooltip's text, when one is shown.
  std::optional<std::string> tooltip() {
    if (!testing::shown(kTooltip)) return std::nullopt;
    const auto texts = testing::textsOf(kTooltip);
    std::string all;
    for (const auto& t : texts) all += t;
    return all;
  }

  testing::GuiFrame gui;
  sessiontest::Workspace workspace;
  sessiontest::FakeHost host;
  GUIContext context;
  std::unique_ptr<ManagerSession> session;
  std::unique_ptr<MissionRunManager> panel;
};

}  // namespace aerovant::gui::managertest
