#pragma once

// Number fields that show their values through `shownNumber`, so never "-0.00", and leave a value
// alone unless its box was typed into.

#include <imgui.h>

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
}  // namespace detail

// Boxes of one row without step buttons. True when a box was edited; the boxes not typed into keep
// the values they stand for.
template <typename T, std::size_t N>
bool inputNumbers(const char* label, std::array<T, N>& values, const char* format, ImGuiInputTextFlags flags) {
  std::array<T, N> shown;
  for (std::size_t i = 0; i < N; ++i) shown[i] = shownNumber(values[i], format);
  std::array<T, N> edited = shown;
  if (!ImGui::InputScalarN(label, detail::dataTypeOf<T>(), edited.data(), static_cast<int>(N), nullptr, nullptr,
                           format, flags)) {
    return false;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (edited[i] != shown[i]) values[i] = edited[i];
  }
  return true;
}

// One box without step buttons; like ImGui's InputDouble and InputFloat it takes scientific
// notation.
template <typename T>
bool inputNumber(const char* label, T& value, const char* format, ImGuiInputTextFlags flags) {
  const T shown = shownNumber(value, format);
  T edited = shown;
  if (!ImGui::InputScalar(label, detail::dataTypeOf<T>(), &edited, nullptr, nullptr, format,
                          flags | ImGuiInputTextFlags_CharsScientific)) {
    return false;
  }
  if (edited != shown) value = edited;
  return true;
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
