/*
 * Sets fixed paddings, roundings and a dark blue-grey palette on the current ImGui style. Only the
 * fields listed here change; the rest of the style stays as it was.
 */
#include "gfx/theme.hpp"

namespace aerovant::gfx {

void applyTheme() {
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(12.0f, 12.0f);
  style.WindowRounding = 6.0f;
  style.FramePadding = ImVec2(8.0f, 6.0f);
  style.ItemSpacing = ImVec2(8.0f, 6.0f);
  style.ChildRounding = 4.0f;
  style.FrameRounding = 4.0f;
  style.ScrollbarRounding = 4.0f;
  style.GrabRounding = 4.0f;
  // Tabs get nearly square corners, unlike the 4-pixel rounding of frames, children, scrollbars
  // and grabs.
  style.TabRounding = 1.0f;

  ImVec4* colors = style.Colors;
  colors[ImGuiCol_Text] = ImVec4(0.95f, 0.96f, 0.98f, 1.00f);
  colors[ImGuiCol_WindowBg] = ImVec4(0.08f, 0.09f, 0.11f, 1.00f);
  colors[ImGuiCol_ChildBg] = ImVec4(0.11f, 0.12f, 0.14f, 1.00f);
  // Popups use the child background at 80% opacity, so what lies beneath shows through.
  colors[ImGuiCol_PopupBg] = ImVec4(0.11f, 0.12f, 0.14f, 0.80f);
  colors[ImGuiCol_Border] = ImVec4(0.25f, 0.27f, 0.30f, 1.00f);
  colors[ImGuiCol_FrameBg] = ImVec4(0.20f, 0.20f, 0.20f, 1.00f);
  colors[ImGuiCol_FrameBgHovered] = ImVec4(0.35f, 0.35f, 0.35f, 1.00f);
  colors[ImGuiCol_FrameBgActive] = ImVec4(0.42f, 0.45f, 0.48f, 1.00f);
  // Inactive title bars match the window background, so only the active one stands out.
  colors[ImGuiCol_TitleBg] = ImVec4(0.08f, 0.09f, 0.11f, 1.00f);
  colors[ImGuiCol_TitleBgActive] = ImVec4(0.18f, 0.20f, 0.24f, 1.00f);
  // The same bright blue marks checks and the selected tab.
  colors[ImGuiCol_CheckMark] = ImVec4(0.00f, 0.48f, 1.00f, 1.00f);
  colors[ImGuiCol_SliderGrab] = ImVec4(0.42f, 0.45f, 0.48f, 1.00f);
  colors[ImGuiCol_SliderGrabActive] = ImVec4(0.75f, 0.75f, 0.75f, 1.00f);
  colors[ImGuiCol_Button] = ImVec4(0.15f, 0.25f, 0.35f, 1.00f);
  colors[ImGuiCol_ButtonHovered] = ImVec4(0.26f, 0.32f, 0.39f, 1.00f);
  colors[ImGuiCol_ButtonActive] = ImVec4(0.18f, 0.24f, 0.28f, 1.00f);
  // Headers reuse the button colour, so headers and buttons look alike at rest.
  colors[ImGuiCol_Header] = ImVec4(0.15f, 0.25f, 0.35f, 1.00f);
  colors[ImGuiCol_HeaderHovered] = ImVec4(0.21f, 0.35f, 0.44f, 1.00f);
  colors[ImGuiCol_HeaderActive] = ImVec4(0.18f, 0.20f, 0.24f, 1.00f);
  colors[ImGuiCol_Tab] = ImVec4(0.11f, 0.12f, 0.14f, 1.00f);
  colors[ImGuiCol_TabHovered] = ImVec4(0.26f, 0.32f, 0.39f, 1.00f);
  // ImGui 1.86 names: active = selected, unfocused = dimmed.
  colors[ImGuiCol_TabActive] = ImVec4(0.00f, 0.48f, 1.00f, 1.00f);
  colors[ImGuiCol_TabUnfocused] = ImVec4(0.11f, 0.12f, 0.14f, 1.00f);
  // In an unfocused window the selected tab takes the header-hover colour instead of the bright
  // accent.
  colors[ImGuiCol_TabUnfocusedActive] = ImVec4(0.21f, 0.35f, 0.44f, 1.00f);
}

}  // namespace aerovant::gfx
