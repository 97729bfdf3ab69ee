#pragma once

// A Dear ImGui context without any window or OpenGL: the font atlas is built on the CPU and
// frames are run by hand, so panels can be drawn and their windows inspected by name.

#include <functional>

#include <imgui.h>
#include <imgui_internal.h>

namespace aerovant::testing {

inline bool sameColour(const ImVec4& a, const ImVec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

class ImGuiTestFrame {
 public:
  // With `sharedFonts` the context draws with that atlas, built already, instead of a default one
  // of its own.
  explicit ImGuiTestFrame(ImVec2 displaySize = ImVec2(1600.0f, 900.0f), float deltaTimeS = 1.0f / 60.0f,
                          ImFontAtlas* sharedFonts = nullptr) {
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext(sharedFonts);
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = displaySize;
    io.DeltaTime = deltaTimeS;
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // As the program's OpenGL 3 backend: draw lists may grow past 64K vertices (long plot lines).
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  }

  ~ImGuiTestFrame() {
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_ == context_ ? nullptr : previous_);
  }

  ImGuiTestFrame(const ImGuiTestFrame&) = delete;
  ImGuiTestFrame& operator=(const ImGuiTestFrame&) = delete;

  // One whole frame: NewFrame, the caller's drawing, Render.
  void frame(const std::function<void()>& draw) {
    ImGui::NewFrame();
    draw();
    ImGui::Render();
  }

  // Several frames of the same drawing (ImGui places new windows only after a frame or two).
  void frames(int count, const std::function<void()>& draw) {
    for (int i = 0; i < count; ++i) frame(draw);
  }

  static ImGuiWindow* window(const char* name) { return ImGui::FindWindowByName(name); }

  ImGuiContext* context() const { return context_; }

 private:
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* context_ = nullptr;
};

}  // namespace aerovant::testing
