#pragma once

// The window's fonts as the panels use them: a font that failed to load is null, and pushing it
// for a scope leaves the current font in place, so the panel draws on in that one.

#include <imgui.h>

#include "gfx/window.hpp"
#include "gui/gui_context.hpp"

namespace aerovant::gui {

// One of the window's fonts; null without a window.
inline ImFont* windowFont(const GUIContext& context, ImFont* gfx::Window::*font) {
  return context.window != nullptr ? context.window->*font : nullptr;
}

// Pushes a font for its scope; a null font pushes nothing.
class FontScope {
 public:
  explicit FontScope(ImFont* font) : pushed_(font != nullptr) {
    if (pushed_) ImGui::PushFont(font);
  }
  ~FontScope() {
    if (pushed_) ImGui::PopFont();
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  bool pushed_;
};

}  // namespace aerovant::gui
