#pragma once

// Newer ImGui calls the panels use, written with what ImGui 1.86 offers, with the same visible result.
// Window and child flags are always the named ones of 1.86, never numeric literals: the bit layout differs.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

namespace aerovant::gui::compat {

// A bordered child region whose content keeps the window padding.
inline bool BeginPaddedChild(const char* id, const ImVec2& size, bool border = false, ImGuiWindowFlags flags = 0) {
  return ImGui::BeginChild(id, size, border, flags | ImGuiWindowFlags_AlwaysUseWindowPadding);
}

// Tooltip on the last item after a short hover, like SetItemTooltip.
inline constexpr float kTooltipDelayS = 0.45f;

// Whether the last item, hovered now, has been hovered for the tooltip delay. ImGui times the hover
// of items with an id only; a text has none, so its hover is timed here by its place.
inline bool ItemHoveredForTooltipDelay() {
  if (!ImGui::IsItemHovered()) return false;
  ImGuiContext& g = *GImGui;
  if (g.LastItemData.ID != 0) return g.HoveredIdTimer >= kTooltipDelayS;
  struct TextHover {
    const ImGuiContext* context = nullptr;
    ImGuiID item = 0;
    int lastFrame = -1;
    float seconds = 0.0f;
  };
  static TextHover hover;
  const ImGuiID item = ImHashData(&g.LastItemData.Rect, sizeof(ImRect), g.CurrentWindow->ID);
  if (hover.context != &g || hover.item != item || hover.lastFrame < g.FrameCount - 1) {
    hover = TextHover{&g, item, g.FrameCount, 0.0f};
  } else if (hover.lastFrame != g.FrameCount) {
    hover.seconds += g.IO.DeltaTime;
    hover.lastFrame = g.FrameCount;
  }
  return hover.seconds >= kTooltipDelayS;
}

template <typename... Args>
void SetItemTooltip(const char* format, Args... args) {
  if (ItemHoveredForTooltipDelay()) {
    ImGui::SetTooltip(format, args...);
  }
}
inline void SetItemTooltip(const char* text) {
  if (ItemHoveredForTooltipDelay()) {
    ImGui::SetTooltip("%s", text);
  }
}

// A clickable link: coloured, underlined, hand cursor on hover. True when clicked.
inline bool TextLink(const char* label) {
  const ImVec4 colour = ImGui::GetStyleColorVec4(ImGuiCol_ButtonHovered);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(label);
  ImGui::PopStyleColor();
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max, ImGui::GetColorU32(colour));
  if (ImGui::IsItemHovered()) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  return ImGui::IsItemClicked();
}

inline bool IsEscapePressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)); }

inline void VerticalSeparator() { ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical); }

// GL texture names travel through ImTextureID (void*).
inline ImTextureID TextureId(unsigned int glName) {
  return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(glName));
}

// Selectable that lets later items overlap it.
inline constexpr ImGuiSelectableFlags kSelectableAllowOverlap = ImGuiSelectableFlags_AllowItemOverlap;

// Tab colours in 1.86 names: selected = active, dimmed = unfocused.
inline constexpr ImGuiCol kColTabSelected = ImGuiCol_TabActive;
inline constexpr ImGuiCol kColTabDimmed = ImGuiCol_TabUnfocused;
inline constexpr ImGuiCol kColTabDimmedSelected = ImGuiCol_TabUnfocusedActive;

}  // namespace aerovant::gui::compat
