#pragma once

// The configuration editor on an ImGui context without OpenGL, as the window builds it: a session
// asks its host for its editor panel, which the panel manager holds under the editor's id.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/gui_context.hpp"
#include "gui/gui_frame.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/panel_manager.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "gui/scripted_session.hpp"
#include "session/live_session.hpp"
#include "session/session_host.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::editortest {

// The window's side of a session: the editor panel is built into the panel manager.
class EditorHost : public session::SessionHost {
 public:
  explicit EditorHost(gui::PanelManager& panels) : panels_(&panels) {}
  session::HostPanelId addEditorPanel(session::VisualizerSession& session) override {
    panels_->createPanel<gui::EditorPanel>(&session);
    return static_cast<session::HostPanelId>(gui::PanelId::DroneEditor);
  }
  void removePanel(session::HostPanelId id) override { panels_->removePanel(static_cast<gui::PanelId>(id)); }
  const std::vector<RunMetadata>& runs() const override { return runList_; }
  void pushNotification(const std::string&) override {}
  session::LabelMeasurer* labelMeasurer() override { return nullptr; }
  std::unique_ptr<sim::CameraSurface> makeCameraSurface() override { return nullptr; }
  float frameSeconds() const override { return ImGui::GetIO().DeltaTime; }

 private:
  gui::PanelManager* panels_;
  std::vector<RunMetadata> runList_;
};

// A session whose replay flag and run state the test chooses.
class StateSession : public testing::ScriptedSession {
 public:
  StateSession(Context& context, bool replay, session::SessionHost& host)
      : ScriptedSession(context, host, replay, 0) {
    samplePeriod = 0.1f;
  }

  void setState(session::SessionRunState state) { setRunState(state); }
  // As a live session: the waypoint joins the configuration (and would go to a running flight).
  void handleGuiWaypoint(const msg::Waypoint& waypoint) override {
    getConfig().mission().waypoints.push_back(waypoint);
    getConfig().updateModified();
    ++waypointsHandled;
  }
  int waypointsHandled = 0;
};

// Program fonts at 1600 x 900, a working root with its Context, the GUI context and the panels.
struct EditorFixture {
  testing::GuiFrame gui;
  testing::TempRoot root{"aerovant-editor"};
  Context context{root.path()};
  gui::GUIContext guiContext{context.getRuns(), context.getMissions()};
  gui::PanelManager panels;
  EditorHost host{panels};
  std::unique_ptr<session::VisualizerSession> session;

  EditorFixture() {
    panels.setGUIContext(&guiContext);
    gui::editorProgramState() = gui::EditorProgramState{};
    guiContext.editorOpen = true;
  }
  ~EditorFixture() { session.reset(); }

  // A live session on the Context's configuration (idle).
  void useLiveSession() {
    session.reset();
    session = std::make_unique<session::LiveSession>(context, host, &context.config);
    guiContext.session = session.get();
  }
  StateSession& useStateSession(bool replay, session::SessionRunState state) {
    session.reset();
    auto made = std::make_unique<StateSession>(context, replay, host);
    made->setState(state);
    StateSession& result = *made;
    session = std::move(made);
    guiContext.session = session.get();
    return result;
  }
  Config& config() { return session->getConfig(); }

  std::function<void()> drawer() {
    return [this] { panels.drawAll(); };
  }
  void frames(int count = 3) { gui.imgui.frames(count, drawer()); }

  // Texts of the editor window and its children.
  static std::vector<testing::DrawnText> editorTexts() {
    std::vector<testing::DrawnText> texts;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      if (!window->Active) continue;
      if (std::string(window->Name).rfind("Config_Editor", 0) != 0) continue;
      for (testing::DrawnText& text : testing::drawnTexts(window)) texts.push_back(std::move(text));
    }
    return texts;
  }
  static std::optional<testing::DrawnText> editorText(const std::string& exact) {
    for (const testing::DrawnText& text : editorTexts()) {
      if (text.text == exact) return text;
    }
    return std::nullopt;
  }
  static bool editorShows(const std::string& words) {
    for (const testing::DrawnText& text : editorTexts()) {
      if (text.text.find(words) != std::string::npos) return true;
    }
    return false;
  }
  // Clicks the middle of a text of the editor (a button, check box, header or list entry).
  bool clickText(const std::string& exact) {
    const auto text = editorText(exact);
    if (!text) {
      if (std::getenv("AEROVANT_EDITOR_TEST_TRACE") != nullptr) {
        for (const auto& t : editorTexts()) std::fprintf(stderr, "  missing %s; [%s]\n", exact.c_str(), t.text.c_str());
      }
      return false;
    }
    testing::click(gui.imgui, text->centre(), drawer());
    // What the click added or opened is drawn from the next frame on.
    gui.imgui.frame(drawer());
    if (std::getenv("AEROVANT_EDITOR_TEST_TRACE") != nullptr) {
      for (const auto& t : editorTexts()) std::fprintf(stderr, "  [%s]\n", t.text.c_str());
    }
    return true;
  }
  // Types into the input field whose label is `label`: a click into the field (left of its label,
  // `fromLabel` pixels), which selects what it holds, then the characters one frame each, then a
  // click on empty space, which ends the edit.
  bool typeInto(const std::string& label, const std::string& typed, float fromLabel = 30.0f) {
    const auto text = editorText(label);
    if (!text) return false;
    testing::click(gui.imgui, ImVec2(text->min.x - fromLabel, text->centre().y), drawer());
    for (char c : typed) {
      ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(c));
      gui.imgui.frame(drawer());
    }
    testing::click(gui.imgui, ImVec2(1590.0f, 890.0f), drawer());
    return true;
  }
  // The middle of each input box of the field labelled `label`, left to right: found as a person's
  // pointer finds them, moving leftwards from the label and noting which item it is over.
  std::vector<ImVec2> fieldBoxes(const std::string& label, std::size_t count) {
    const auto text = editorText(label);
    if (!text) return {};
    struct Span {
      ImGuiID id;
      float left;
      float right;
    };
    std::vector<Span> spans;
    const float y = text->centre().y;
    for (float x = text->min.x - 2.0f; x > 0.0f && spans.size() <= count; x -= 3.0f) {
      ImGui::GetIO().MousePos = ImVec2(x, y);
      gui.imgui.frame(drawer());
      const ImGuiID id = ImGui::GetCurrentContext()->HoveredId;
      if (id == 0) continue;
      if (spans.empty() || spans.back().id != id) {
        spans.push_back({id, x, x});
      } else {
        spans.back().left = x;
      }
    }
    if (spans.size() < count) return {};
    std::vector<ImVec2> boxes;
    for (std::size_t i = count; i-- > 0;) boxes.push_back(ImVec2((spans[i].left + spans[i].right) / 2.0f, y));
    return boxes;
  }

  // A key pressed for one frame and released in the next.
  void pressKey(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    // The program's GLFW key codes for the keys the tests use.
    io.KeyMap[ImGuiKey_Tab] = 258;
    io.KeyMap[ImGuiKey_Enter] = 257;
    io.KeysDown[io.KeyMap[key]] = true;
    gui.imgui.frame(drawer());
    io.KeysDown[io.KeyMap[key]] = false;
    gui.imgui.frame(drawer());
  }

  void typeCharacters(const std::string& typed) {
    for (char c : typed) {
      ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(c));
      gui.imgui.frame(drawer());
    }
  }

  // How a person goes from one box of a field to the next, and how the edit ends: Enter confirms
  // a box and leaves it, and the next box is clicked.
  enum class NextBox { Click, Tab, Enter };
  enum class EndEdit { Enter, ClickAway };

  // Types into the boxes of a field, left to right (an empty text leaves a box alone): the first
  // box is clicked, which selects what it holds, each character takes a frame; then the field
  // stays active for `idleFrames` frames before the edit ends.
  bool typeIntoBoxes(const std::string& label, const std::vector<std::string>& texts, NextBox next, int idleFrames,
                     EndEdit end) {
    const std::vector<ImVec2> boxes = fieldBoxes(label, texts.size());
    if (boxes.size() != texts.size()) return false;
    bool started = false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i].empty() && next != NextBox::Tab) continue;
      if (!started || next != NextBox::Tab) {
        testing::click(gui.imgui, boxes[i], drawer());
      } else {
        pressKey(ImGuiKey_Tab);
      }
      started = true;
      typeCharacters(texts[i]);
      if (next == NextBox::Enter && i + 1 < texts.size()) pressKey(ImGuiKey_Enter);
    }
    frames(idleFrames);
    if (end == EndEdit::Enter) {
      pressKey(ImGuiKey_Enter);
    } else {
      testing::click(gui.imgui, ImVec2(1590.0f, 890.0f), drawer());
    }
    frames(2);
    return true;
  }

  // Moves and resizes the editor's window, as a person may, so that long rows fit.
  void placeEditor(ImVec2 pos, ImVec2 size) {
    gui.imgui.frame([this, pos, size] {
      panels.drawAll();
      ImGui::SetWindowPos("Config_Editor", pos);
      ImGui::SetWindowSize("Config_Editor", size);
    });
    frames(2);
  }

  // Types into a slider as a person does: Ctrl and a click turn it into a text box, then the
  // characters, then Enter.
  bool typeIntoSlider(const std::string& label, const std::string& typed) {
    const std::vector<ImVec2> boxes = fieldBoxes(label, 1);
    if (boxes.size() != 1) return false;
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    testing::click(gui.imgui, boxes[0], drawer());
    io.KeyCtrl = false;
    typeCharacters(typed);
    pressKey(ImGuiKey_Enter);
    frames(2);
    return true;
  }

  // Scrolls a child of the editor (named by its id) to its end or its start.
  void scrollToEnd(const std::string& id, float y = 1e6f) {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      const std::string name = window->Name;
      if (name.rfind("Config_Editor/", 0) == 0 && name.find("/" + id + "_") != std::string::npos) {
        ImGui::SetScrollY(window, y);
      }
    }
    frames(2);
  }
  std::vector<std::string> notificationTexts() const {
    std::vector<std::string> texts;
    for (const gui::Notification& n : guiContext.notifications) texts.push_back(n.text);
    return texts;
  }
  // The text of the tooltip shown now, if any.
  static std::string tooltipText() {
    std::string all;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      if (!window->Active || std::string(window->Name).rfind("##Tooltip", 0) != 0) continue;
      for (const testing::DrawnText& text : testing::drawnTexts(window)) all += text.text;
    }
    return all;
  }
  // Rests the pointer on a text for a few frames and returns the tooltip then shown.
  std::string hoverTooltip(const std::string& exact) {
    const auto text = editorText(exact);
    if (!text) return "<no such text>";
    ImGui::GetIO().MousePos = text->centre();
    frames(3);
    return tooltipText();
  }
};

}  // namespace aerovant::editortest
