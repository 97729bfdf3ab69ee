#pragma once

// Number fields that show their values through `shownNumber`, so never "-0.00", and leave a value
// alone unless its box was typed into. A typed number is compared with the value stored, not with
// the one shown: typing 0 where a stored -0.004 shows as 0.00 stores 0.

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstddef>

#include "gui/shown_number.hpp"

namespace aerovant::gui {

namespace detail {
template <typename T>
constexpr ImGuiDataType dataTypeOf() {
  if constexpr (sizeof(T) == sizeof(float)) {
    return ImGuiDataType_Float;
  } else {
    return ImGuiDataType_Double;
  }
}

// One box without step buttons, drawn as ImGui's InputScalar draws it, but showing the value's
// `shownNumber` while reading what is typed against the value itself. True when the typed number
// differs from `value`, which then holds it.
template <typename T>
bool numberBox(const char* label, T& value, const char* format, ImGuiInputTextFlags flags) {
  constexpr ImGuiDataType kType = dataTypeOf<T>();
  const T shown = shownNumber(value, format);
  char text[64];
  ImGui::DataTypeFormatString(text, IM_ARRAYSIZE(text), kType, &shown, format);
  if ((flags & (ImGuiInputTextFlags_CharsHexadecimal | ImGuiInputTextFlags_CharsScientific)) == 0) {
    flags |= ImGuiInputTextFlags_CharsDecimal;
  }
  flags |= ImGuiInputTextFlags_AutoSelectAll;
  flags |= ImGuiInputTextFlags_NoMarkEdited;
  if (!ImGui::InputText(label, text, IM_ARRAYSIZE(text), flags)) return false;
  // The text is applied again in every frame it differs from what is shown; only a number other
  // than the stored one is an edit.
  T typed = value;
  if (!ImGui::DataTypeApplyOpFromText(text, GImGui->InputTextState.InitialTextA.Data, kType, &typed, format)) {
    return false;
  }
  value = typed;
  ImGui::MarkItemEdited(GImGui->LastItemData.ID);
  return true;
}
}  // namespace detail

// The id of box `index` of the row `label` that inputNumbers draws, in the current id scope.
inline ImGuiID numberBoxId(const char* label, std::size_t index) {
  ImGui::PushID(label);
  ImGui::PushID(static_cast<int>(index));
  const ImGuiID id = ImGui::GetID("");
  ImGui::PopID();
  ImGui::PopID();
  return id;
}

// Boxes of one row without step buttons, laid out as ImGui's InputScalarN lays them out. True when
// a box was edited; the boxes not typed into keep the values they stand for.
template <typename T, std::size_t N>
bool inputNumbers(const char* label, std::array<T, N>& values, const char* format, ImGuiInputTextFlags flags) {
  if (ImGui::GetCurrentWindow()->SkipItems) return false;
  const ImGuiStyle& style = ImGui::GetStyle();
  bool edited = false;
  ImGui::BeginGroup();
  ImGui::PushID(label);
  ImGui::PushMultiItemsWidths(static_cast<int>(N), ImGui::CalcItemWidth());
  for (std::size_t i = 0; i < N; ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (i > 0) ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    edited |= detail::numberBox("", values[i], format, flags);
    ImGui::PopID();
    ImGui::PopItemWidth();
  }
  ImGui::PopID();
  const char* labelEnd = ImGui::FindRenderedTextEnd(label);
  if (label != labelEnd) {
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    ImGui::TextEx(label, labelEnd);
  }
  ImGui::EndGroup();
  return edited;
}

// One box without step buttons; like ImGui's InputDouble and InputFloat it takes scientific
// notation.
template <typename T>
bool inputNumber(const char* label, T& value, const char* format, ImGuiInputTextFlags flags) {
  return detail::numberBox(label, value, format, flags | ImGuiInputTextFlags_CharsScientific);
}

// A double slider clamped to its limits.
inline bool sliderNumber(const char* label, double& value, double min, double max, const char* format) {
  double shown = shownNumber(value, format);
  if (!ImGui::SliderScalar(label, ImGuiDataType_Double, &shown, &min, &max, format, ImGuiSliderFlags_AlwaysClamp)) {
    return false;
  }
  value = shown;
  return true;
}

}  // namespace aerovant::gui
