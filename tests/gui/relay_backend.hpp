/*
 * Mirrors how ImGui's GLFW backend handles keys, for an ImGui context that has no window.
 * backendKey records a press or release in io.KeysDown and then recomputes the four modifier flags
 * from that array. mapBackendKeys fills ImGui's KeyMap so that named keys such as Tab or the
 * arrows point at the GLFW codes that index KeysDown.
 */
#pragma once

// ImGui's GLFW backend as it takes the key relay's keys (its key callback), for an ImGui context
// without a window: key states, the modifiers read from them, and the backend's key map.

#include <utility>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

namespace aerovant::testing {

inline void backendKey(int key, int action) {
  ImGuiIO& io = ImGui::GetIO();
  // Codes outside KeysDown, such as GLFW_KEY_UNKNOWN (-1), are ignored, but the modifiers below
  // are still recomputed. Actions other than press and release, such as GLFW_REPEAT, leave the
  // key's state unchanged.
  if (key >= 0 && key < IM_ARRAYSIZE(io.KeysDown)) {
    if (action == GLFW_PRESS) io.KeysDown[key] = true;
    if (action == GLFW_RELEASE) io.KeysDown[key] = false;
  }
  // A modifier is set while either its left or its right key is down, so releasing left Ctrl while
  // right Ctrl is held keeps KeyCtrl true.
  io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
  io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
}

inline void mapBackendKeys() {
  ImGuiIO& io = ImGui::GetIO();
  const std::pair<ImGuiKey, int> keys[] = {
      {ImGuiKey_Tab, GLFW_KEY_TAB},           {ImGuiKey_LeftArrow, GLFW_KEY_LEFT},
      {ImGuiKey_RightArrow, GLFW_KEY_RIGHT},  {ImGuiKey_UpArrow, GLFW_KEY_UP},
      {ImGuiKey_DownArrow, GLFW_KEY_DOWN},    {ImGuiKey_PageUp, GLFW_KEY_PAGE_UP},
      {ImGuiKey_PageDown, GLFW_KEY_PAGE_DOWN}, {ImGuiKey_Home, GLFW_KEY_HOME},
      {ImGuiKey_End, GLFW_KEY_END},           {ImGuiKey_Insert, GLFW_KEY_INSERT},
      {ImGuiKey_Delete, GLFW_KEY_DELETE},     {ImGuiKey_Backspace, GLFW_KEY_BACKSPACE},
      {ImGuiKey_Space, GLFW_KEY_SPACE},       {ImGuiKey_Enter, GLFW_KEY_ENTER},
      {ImGuiKey_Escape, GLFW_KEY_ESCAPE},     {ImGuiKey_KeyPadEnter, GLFW_KEY_KP_ENTER},
      {ImGuiKey_A, GLFW_KEY_A},               {ImGuiKey_C, GLFW_KEY_C},
      {ImGuiKey_V, GLFW_KEY_V},               {ImGuiKey_X, GLFW_KEY_X},
      {ImGuiKey_Y, GLFW_KEY_Y},               {ImGuiKey_Z, GLFW_KEY_Z}};
  // Each GLFW code goes into ImGui's KeyMap slot for its named key. Slots not listed here keep
  // whatever value they already held.
  for (const auto& [imguiKey, glfwKey] : keys) io.KeyMap[imguiKey] = glfwKey;
}

}  // namespace aerovant::testing
