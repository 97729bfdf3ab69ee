#pragma once

// An ImGui context without OpenGL set up like the program's: the working root's fonts (icons and
// symbols merged) and the theme, on a 1600 x 900 display.

#include <gtest/gtest.h>

#include "gfx/gui_fonts.hpp"
#include "gfx/theme.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/imgui_test_frame.hpp"

namespace aerovant::testing {

struct GuiFrame {
  static constexpr float kBaseFont = 14.0f;

  explicit GuiFrame(float deltaTimeS = 1.0f / 60.0f) : imgui(ImVec2(1600.0f, 900.0f), deltaTimeS, programFonts()) {
    gfx::applyTheme();
  }

  // The working root's fonts as the program loads them, built once for every context of the test
  // process: building them took most of a panel test's set-up, and several times as long under the
  // sanitizers.
  static ImFontAtlas* programFonts() { return &programFontSet().atlas; }

  // The six faces in that atlas. The panels push the big and bold ones through the program's window,
  // which a panel test has not got: they draw in the base font, and a test measures what the
  // program draws in another face with these.
  static const gfx::GuiFonts& programFaces() { return programFontSet().faces; }

  ImGuiTestFrame imgui;

 private:
  struct ProgramFontSet {
    ImFontAtlas atlas;
    gfx::GuiFonts faces;
  };

  static ProgramFontSet& programFontSet() {
    static ProgramFontSet fonts;
    static const bool built = [] {
      ImGuiContext* previous = ImGui::GetCurrentContext();
      ImGuiContext* loader = ImGui::CreateContext(&fonts.atlas);
      ImGui::SetCurrentContext(loader);
      fonts.faces = gfx::loadGuiFonts(AEROVANT_WORKING_ROOT, kBaseFont, 1.3f * kBaseFont, 0.9f * kBaseFont);
      ImGui::DestroyContext(loader);
      ImGui::SetCurrentContext(previous);
      return true;
    }();
    (void)built;
    return fonts;
  }
};

// The window of that name was drawn this frame at that place, and with that size unless its
// width is given as 0.
inline void expectPlace(const char* name, ImVec2 pos, ImVec2 size) {
  SCOPED_TRACE(name);
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Active);
  EXPECT_FLOAT_EQ(window->Pos.x, pos.x);
  EXPECT_FLOAT_EQ(window->Pos.y, pos.y);
  if (size.x > 0.0f) {
    EXPECT_FLOAT_EQ(window->Size.x, size.x);
    EXPECT_FLOAT_EQ(window->Size.y, size.y);
  }
}

}  // namespace aerovant::testing
