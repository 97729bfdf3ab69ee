#include "gui/window_button.hpp"

#include <algorithm>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/window_names.hpp"

namespace aerovant::gui {

WindowPress windowPress(WindowEntry entry, bool open, bool covered) {
  if (!open) return WindowPress::Open;
  if (covered) return WindowPress::BringToFront;
  return entry == WindowEntry::Toggles ? WindowPress::Close : WindowPress::Nothing;
}

bool overlap(const ScreenArea& a, const ScreenArea& b) {
  return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

namespace {

ScreenArea areaOf(const ImGuiWindow& window) {
  return {window.Pos.x, window.Pos.y, window.Pos.x + window.Size.x, window.Pos.y + window.Size.y};
}

// Windows that cannot be brought over: gone by themselves, or kept in front of every window.
bool staysInFront(const ImGuiWindow& window) {
  constexpr ImGuiWindowFlags kTransient =
      ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_ChildMenu;
  return (window.Flags & kTransient) != 0 ||
         std::strncmp(window.Name, windows::kNotificationPrefix, std::strlen(windows::kNotificationPrefix)) == 0;
}

// The window a press opened, which takes the keyboard focus in the first frame it is drawn. Windows
// that open without taking it (the manager, the results) would stay behind the window focused last,
// which the closing menu or the button's own window brings back to the front.
struct OpenedByPress {
  ImGuiContext* context = nullptr;
  ImGuiID window = 0;
  int frame = 0;
};
OpenedByPress openedByPress;

// A window not drawn within this many frames of the press was not opened after all.
constexpr int kFramesToAppear = 3;

// At the end of each frame, after every window was drawn.
void focusOpenedWindow(ImGuiContext* context, ImGuiContextHook*) {
  if (openedByPress.context != context || openedByPress.window == 0) return;
  const ImGuiContext& g = *context;
  ImGuiWindow* window = ImGui::FindWindowByID(openedByPress.window);
  if (window != nullptr && window->Active) {
    ImGui::FocusWindow(window);
  } else if (g.FrameCount - openedByPress.frame <= kFramesToAppear) {
    return;
  }
  openedByPress = {};
}

void focusWhenDrawn(const char* name) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  const bool hooked = std::any_of(context->Hooks.begin(), context->Hooks.end(), [](const ImGuiContextHook& hook) {
    return hook.Callback == &focusOpenedWindow;
  });
  if (!hooked) {
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_EndFramePre;
    hook.Callback = &focusOpenedWindow;
    ImGui::AddContextHook(context, &hook);
  }
  openedByPress = {context, ImHashStr(name), context->FrameCount};
}

}  // namespace

bool windowCovered(const char* name) {
  ImGuiWindow* window = ImGui::FindWindowByName(name);
  // As the person saw the windows: in the last frame.
  if (window == nullptr || !window->WasActive) return false;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ScreenArea area = areaOf(*window);
  // The display order runs from the back to the front; a window inside another goes with it.
  for (int i = ImGui::FindWindowDisplayIndex(window) + 1; i < g.Windows.Size; ++i) {
    const ImGuiWindow& other = *g.Windows[i];
    if (!other.WasActive || other.RootWindow != &other || staysInFront(other)) continue;
    if (overlap(area, areaOf(other))) return true;
  }
  return false;
}

void windowItemDrawn(bool pressed, bool& open, const char* window, WindowEntry entry, bool coveredBefore) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID item = ImGui::GetItemID();
  // A button pressed by a click is pressed as the click ends, frames after it brought the button's
  // window forward: it goes by the cover as the click began. An entry pressed as the click ends
  // without ever being held (a menu's) goes by the cover before it in the frame it is pressed.
  if (ImGui::IsItemActivated()) storage->SetBool(item, coveredBefore);
  if (!pressed) return;
  switch (windowPress(entry, open, storage->GetBool(item, coveredBefore))) {
    case WindowPress::Open:
      open = true;
      focusWhenDrawn(window);
      break;
    case WindowPress::BringToFront:
      // Focused as a click on it would: a menu that closes gives the focus back to the window
      // focused last, which would come to the front again.
      ImGui::FocusWindow(ImGui::FindWindowByName(window));
      break;
    case WindowPress::Close:
      open = false;
      break;
    case WindowPress::Nothing:
      break;
  }
}

}  // namespace aerovant::gui
