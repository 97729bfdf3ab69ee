// The program's windows together on the default window's screen (1536 x 864): every panel the
// visualizer creates, drawn by the panel manager over a session whose kind and run state the test
// sets, worked through ImGui's input: the notifications above every other window.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/scene_camera.hpp"
#include "gui/editor_test_support.hpp"
#include "gui/mission_save.hpp"
#include "gui/panel_test_support.hpp"
#include "gui/panels/main_menu/main_menu_panel.hpp"
#include "gui/panels/manager/manager_rules.hpp"
#include "gui/panels/mouse_event_panel.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/panels/utils_panels.hpp"

namespace aerovant::gui::screenlayouttest {
namespace {

using session::SessionRunState;
using testing::DrawnText;
using testing::inSight;

constexpr const char* kManager = "Mission & Run Manager";
constexpr const char* kEditor = "Config_Editor";
constexpr const char* kMinimap = "Minimap";
constexpr const char* kToast = "Notification##0";
constexpr const char* kClose = "\uF00D";

// The five panels the visualizer creates, and the editor its sessions add, on a working root of
// the test's own: its built-in mission is the loaded one.
class WholeWindow {
 public:
  explicit WholeWindow(ImVec2 screen) {
    ImGui::GetIO().DisplaySize = screen;
    editorProgramState() = EditorProgramState{};
    panels.setGUIContext(&context);
    context.camera = &camera;
    useSession(false, SessionRunState::Idle);
    panels.createPanel<MouseEventPanel>();
    panels.createPanel<PlotsPanel>();
    panels.createPanel<SimPanels>();
    panels.createPanel<MainMenuPanel>();
    panels.createPanel<UtilsPanels>();
    // As the visualizer saves: the real save over the root's catalogue.
    context.saveConfiguration = [this](std::string name, std::string description, std::string fileName,
                                       bool overwrite) {
      return saveMissionConfiguration(workspace, session->getConfig(),
                                      MissionSaveTarget{context.missions, context.loadedMissionIndex}, name,
                                      description, fileName, overwrite);
    };
    context.resetSimulation = [] {};
    frames(3);
  }
  ~WholeWindow() {
    context.session = nullptr;
    session.reset();
  }

  // A new session of that kind and state, installed as the visualizer installs one.
  void useSession(bool replay, SessionRunState state) {
    auto next = std::make_unique<editortest::StateSession>(workspace, replay, host);
    next->setState(state);
    next->endTime = 30.0f;
    context.session = next.get();
    for (const auto& listener : context.sessionListeners) listener(next.get());
    session = std::move(next);
  }

  void frames(int count = 1) { gui.imgui.frames(count, [this] { panels.drawAll(); }); }
  void click(ImVec2 at) {
    testing::click(gui.imgui, at, [this] { panels.drawAll(); });
    frames(2);
  }
  void resize(ImVec2 screen) {
    ImGui::GetIO().DisplaySize = screen;
    frames(3);
  }

  testing::GuiFrame gui;
  testing::PlotLayerScope plotLayer;
  aerovant::testing::TempRoot root{"aerovant-screen-layout"};
  Context workspace{root.path()};
  GUIContext context{workspace.getRuns(), workspace.getMissions()};
  PanelManager panels;
  editortest::EditorHost host{panels};
  gfx::SceneCamera camera;
  std::unique_ptr<editortest::StateSession> session;
};

// The texts drawn by a window and the windows inside it.
std::optional<DrawnText> labelIn(const std::string& window, const std::string& label) {
  for (const DrawnText& text : testing::drawnTextsWithin(window)) {
    if (text.text == label) return text;
  }
  return std::nullopt;
}

bool shownWindow(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window != nullptr && window->Active && !window->Hidden;
}

const ImVec2 kScreens[] = {ImVec2(1536.0f, 864.0f), ImVec2(1280.0f, 720.0f)};

// Where a window's drawing lies in the frame's draw data: later lists are drawn over earlier ones.
int drawnAt(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  const ImDrawData* data = ImGui::GetDrawData();
  if (window == nullptr || data == nullptr) return -1;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    if (data->CmdLists[i] == window->DrawList) return i;
  }
  return -1;
}

// A save the program refuses, pressed as a person does: "Save As New" in the manager's Missions tab,
// the file name typed into the dialog (here written into its field), then "Save".
void failSaveAsNew(WholeWindow& w, const std::string& fileName) {
  const auto saveAsNew = labelIn(kManager, "Save As New");
  ASSERT_TRUE(saveAsNew) << "no Save As New in the manager";
  w.click(saveAsNew->centre());
  ASSERT_TRUE(shownWindow(MissionRunManager::kSaveAsPopup));
  fillBuffer(w.context.missionFilenameBuffer, fileName);
  w.frames(1);
  const auto save = labelIn(MissionRunManager::kSaveAsPopup, "Save");
  ASSERT_TRUE(save);
  w.click(save->centre());
  ASSERT_FALSE(w.context.saveAsRequested);
  ASSERT_EQ(w.context.notifications.size(), 1u) << "the save was not refused";
}

// The toast of the refusal is drawn over every window, the minimap under it included, and its
// Close button takes the pointer: a click there erases it.
void expectToastInFrontAndClose(WholeWindow& w) {
  ASSERT_TRUE(shownWindow(kToast));
  EXPECT_TRUE(labelIn(kToast, "Close").has_value());
  const int toast = drawnAt(kToast);
  const ImDrawData* data = ImGui::GetDrawData();
  EXPECT_EQ(toast, data->CmdListsCount - 1) << "the toast is not the last window drawn";
  EXPECT_GT(toast, drawnAt(kMinimap));
  EXPECT_TRUE(inSight(kToast, "Close"));
  const auto close = labelIn(kToast, "Close");
  ASSERT_TRUE(close);
  w.click(close->centre());
  EXPECT_TRUE(w.context.notifications.empty()) << "the toast's Close did not take the click";
}

// Every notification is drawn above every other window, whatever was shown, clicked or closed
// before: the minimap hidden and shown again, the editor closed over the minimap; each refused
// save ("a/b", "..", a name longer than its field) is told in a toast that shows and closes.
TEST(ScreenLayout, NotificationsStayAboveEveryWindowWhateverWasShownOrClosedBefore) {
  WholeWindow w(kScreens[0]);
  ASSERT_TRUE(w.context.loadedMissionIndex.has_value());
  w.context.showManager = true;
  w.frames(3);
  failSaveAsNew(w, "a/b");
  expectToastInFrontAndClose(w);

  // Minimap off and on again in the overview's scene options: it comes up in front.
  const char* overview = "Simulation Overview";
  for (int click = 0; click < 2; ++click) {
    const auto minimap = labelIn(overview, "\uF279  Minimap");
    ASSERT_TRUE(minimap);
    w.click(minimap->centre());
  }
  ASSERT_TRUE(w.context.showMinimap);
  ASSERT_TRUE(shownWindow(kMinimap));
  failSaveAsNew(w, "..");
  expectToastInFrontAndClose(w);

  // The editor, moved so that its close button lies over the minimap, closed with that button.
  w.context.editorOpen = true;
  w.frames(2);
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  ImGui::SetWindowPos(kEditor, ImVec2(0.97f * screen.x - ImGui::FindWindowByName(kEditor)->Size.x, 0.03f * screen.y));
  w.frames(2);
  const ImGuiWindow* editor = ImGui::FindWindowByName(kEditor);
  ASSERT_TRUE(editor != nullptr && editor->Active);
  std::optional<DrawnText> editorClose;
  for (const DrawnText& text : testing::drawnTexts(editor)) {
    if (text.text == kClose) editorClose = text;
  }
  ASSERT_TRUE(editorClose);
  w.click(editorClose->centre());
  ASSERT_FALSE(w.context.editorOpen);
  failSaveAsNew(w, std::string(w.context.missionFilenameBuffer.size() - 1, 'x'));
  expectToastInFrontAndClose(w);
}

}  // namespace
}  // namespace aerovant::gui::screenlayouttest
